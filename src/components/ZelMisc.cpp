/*
 * Holds the helpers shared by the controls: error reporting, the data refresh broadcast and the
 * comparison and text form of variants. Errors, whether passed as text or caught as exceptions,
 * end in one replaceable handler that is shared by the process.
 */
#include "ZelMisc.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QWidget>

namespace {

void ShowCriticalBox(const QString& message)
{
    QMessageBox::critical(QApplication::activeWindow(), ApplicationTitle(), message);
}

TApplicationErrorHandler& CurrentHandler()
{
    static TApplicationErrorHandler handler = ShowCriticalBox;
    return handler;
}

void SendDataRefresh(QWidget* widget)
{
    // sendEvent delivers before it returns, so the event can live on the stack and a parent has
    // handled it before its children do.
    QEvent event(DataRefreshMessage);
    QCoreApplication::sendEvent(widget, &event);
    for (QObject* child : widget->children()) {
        // Child windows such as dialogs are skipped, together with everything below them.
        if (auto* childWidget = qobject_cast<QWidget*>(child); childWidget && !childWidget->isWindow())
            SendDataRefresh(childWidget);
    }
}

} // namespace

TApplicationErrorHandler SetApplicationErrorHandler(TApplicationErrorHandler handler)
{
    TApplicationErrorHandler previous = CurrentHandler();
    // An empty handler brings the message box back, so ShowApplicationError can call the handler
    // without testing it.
    CurrentHandler() = handler ? std::move(handler) : TApplicationErrorHandler(ShowCriticalBox);
    return previous;
}

void ShowApplicationError(const QString& message)
{
    CurrentHandler()(message);
}

QString ExceptionText(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

void HandleCurrentException()
{
    try {
        // Rethrows the active exception to sort it by type; with none active this would terminate
        // the program.
        throw;
    } catch (const std::exception& error) {
        ShowApplicationError(ExceptionText(error));
    } catch (...) {
        ShowApplicationError(QStringLiteral("Unknown error"));
    }
}

QString ApplicationTitle()
{
    const QString title = QGuiApplication::applicationDisplayName();
    return title.isEmpty() ? QCoreApplication::applicationName() : title;
}

void BroadcastDataRefresh(QWidget* form)
{
    if (form)
        SendDataRefresh(form);
}

bool VariantsDiffer(const QVariant& left, const QVariant& right)
{
    if (left.isNull() || right.isNull())
        return left.isNull() != right.isNull();
    return left != right;
}

QString VariantToText(const QVariant& value)
{
    if (value.isNull())
        return QString();
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 gives 0.3, not
    // 0.30000000000000004.
    if (value.typeId() == QMetaType::Double)
        return QString::number(value.toDouble(), 'g', 15);
    return value.toString();
}

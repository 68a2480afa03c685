/*
 * Turns an error text into a modal critical box and registers that box as the component library's
 * error handler, so the errors the library hands over are shown here.
 */
#include "ApplicationErrorBox.h"

#include "components/ZelMisc.h"

#include <QApplication>
#include <QMessageBox>

QString ApplicationErrorBoxText(const QString& message)
{
    // "Failed" gains a full stop, while "Failed!" does not, since "!" sorts before "."; the
    // emptiness test comes first because back() needs a character.
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + QLatin1Char('.');
    return message;
}

void ShowApplicationErrorBox(const QString& message)
{
    // The program's texts break lines with a carriage return.
    QString text = ApplicationErrorBoxText(message);
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QMessageBox box(QMessageBox::Critical, ApplicationTitle(), text, QMessageBox::Ok, QApplication::activeWindow());
    box.setObjectName(QStringLiteral("ApplicationErrorBox"));
    box.exec();
}

void InstallApplicationErrorBox()
{
    SetApplicationErrorHandler(ShowApplicationErrorBox);
}

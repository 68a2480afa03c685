#pragma once

#include <QColor>
#include <QEvent>
#include <QString>
#include <QVariant>

#include <exception>
#include <functional>

class QObject;
class QWidget;

// Colour that input controls take while they hold the focus (the system's tooltip background).
inline const QColor clInfoBk(0xFF, 0xFF, 0xE1);

// Sent to a control bound to an object's property: read the property again.
inline constexpr QEvent::Type DataRefreshMessage = static_cast<QEvent::Type>(0xBBFF);

using TNotifyEvent = std::function<void(QObject* sender)>;
// Fired when the user leaves an input control whose value has changed.
using TZelValueChangedEvent =
    std::function<void(QObject* sender, const QVariant& oldValue, const QVariant& newValue)>;
using TKeyValueChangedEvent = std::function<void(QObject* sender, int oldKeyValue, int newKeyValue)>;

// The application's central error handler: by default a critical message box with the
// application title as caption. Tests and the application may put their own in its place.
using TApplicationErrorHandler = std::function<void(const QString& message)>;
TApplicationErrorHandler SetApplicationErrorHandler(TApplicationErrorHandler handler);
void ShowApplicationError(const QString& message);
// Inside a catch block: hands the exception in flight to the central error handler.
void HandleCurrentException();
QString ExceptionText(const std::exception& error);

QString ApplicationTitle();

// Sends DataRefreshMessage to the form, then to every widget under it, depth first.
void BroadcastDataRefresh(QWidget* form);

// Null (an invalid QVariant) equals only Null; other values compare as Qt compares variants.
bool VariantsDiffer(const QVariant& left, const QVariant& right);
// The string form of a value: empty for Null, "True"/"False" for Booleans.
QString VariantToText(const QVariant& value);

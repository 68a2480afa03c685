#pragma once

#include <QString>
#include <QVariant>

#include <cstdint>

// How the text of a typed edit converts to its value and back.
enum TZelEditDataType : uint8_t {
    etUnknown,
    etString,
    etInteger,
    etLargeInt,
    etFloat,
    etBoolean,
    etDate,
    etTime,
    etDateTime,
    etVariant
};

// Value -> text as a typed edit shows it; Null gives an empty text. The display format, when
// not empty, is a number pattern ("#,##0.00") or a date-time pattern ("dd.mm.yyyy hh:nn").
QString ZelValueToText(const QVariant& value, TZelEditDataType type, const QString& displayFormat);

// Text -> value for the given type (no trimming, no Null handling). The current value guides
// etVariant. Throws EConvertError, or ECalcError from the evaluator.
QVariant ZelTextToValue(const QString& text, TZelEditDataType type, const QVariant& currentValue);

// etVariant: reads the text as the kind of value the current value is.
QVariant GuessVariantValue(const QString& text, const QVariant& currentValue);

// Number pattern of the platform's float formatting: "0" digit, "#" optional digit, "." decimal
// point, "," thousands grouping, ";" sections for positive;negative;zero, quoted literals.
QString FormatFloat(const QString& pattern, double value);
// Date-time pattern of the platform: d dd ddd dddd m mm mmm mmmm yy yyyy h hh n nn s ss
// ("m" after "h" means minutes), quoted literals.
QString FormatDateTime(const QString& pattern, const QDateTime& value);

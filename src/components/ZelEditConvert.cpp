/*
 * Converts between the text of an edit and a typed QVariant, and formats numbers and dates by
 * pattern. ZelValueToText and ZelTextToValue choose a helper by data type; the parsing helpers
 * report unusable text as EConvertError, while etFloat text goes to the expression evaluator,
 * which has errors of its own. Number patterns are split into sections, parsed into a
 * NumberPattern and then applied; date patterns are walked letter by letter. The functions keep no
 * state between calls, but short years depend on today's date and date tokens on the default
 * locale.
 */
#include "ZelEditConvert.h"

#include "ZelCalc.h"
#include "ZelMisc.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

#include <cmath>
#include <limits>

namespace {

// Day number 0 when a date is held as a double: 1.5 is 31.12.1899 at 12:00.
const QDate kDayZero(1899, 12, 30);
const QString kTimeFormat = QStringLiteral("H:mm:ss");
const QString kDateFormat = QStringLiteral("dd.MM.yyyy");
constexpr QChar kThousandSeparator = QLatin1Char(' ');

[[noreturn]] void ThrowNotValid(const QString& text, const char* what)
{
    throw EConvertError("'" + text.toStdString() + "' is not a valid " + what);
}

QString LeftTrimmed(const QString& text)
{
    qsizetype start = 0;
    while (start < text.size() && text[start].isSpace())
        ++start;
    return text.mid(start);
}

// The platform's integer reading: leading blanks, an optional sign, decimal digits.
int ParseInteger(const QString& text)
{
    bool ok = false;
    const QString body = LeftTrimmed(text);
    // Blanks are allowed in front only: " 42" gives 42, "42 " is rejected. A lone sign passes this
    // test but fails in toInt, as does a number outside the int range.
    const bool digitsOnly = !body.isEmpty() &&
                            std::all_of(body.begin() + ((body[0] == '+' || body[0] == '-') ? 1 : 0),
                                        body.end(), [](QChar c) { return c.isDigit(); });
    const int value = digitsOnly ? body.toInt(&ok) : 0;
    if (!ok)
        ThrowNotValid(text, "integer value");
    return value;
}

// A currency reading (four decimals, the fifth rounding half away from zero), then a whole
// number where only the first decimal digit decides: 5 or more rounds away from zero.
qint64 ParseLargeInt(const QString& text)
{
    const QString body = text.trimmed();
    // Two roundings follow each other, and that shows in the result: "2.4999" is 24999
    // ten-thousandths and gives 2, while "2.49995" first rounds up to 25000 and gives 3. The sign
    // is put back last, so "-2.5" gives -3.
    qsizetype pos = 0;
    const bool negative = pos < body.size() && body[pos] == '-';
    if (pos < body.size() && (body[pos] == '-' || body[pos] == '+'))
        ++pos;
    QString whole, fraction;
    while (pos < body.size() && body[pos].isDigit())
        whole += body[pos++];
    if (pos < body.size() && body[pos] == '.') {
        ++pos;
        while (pos < body.size() && body[pos].isDigit())
            fraction += body[pos++];
    }
    // The currency range is -922337203685477.5808 .. 922337203685477.5807 (the 64-bit integers
    // counted in ten-thousandths); the whole part is checked before it is scaled.
    constexpr quint64 kCurrencyWholeLimit = 922337203685477;
    // The negative range reaches one ten-thousandth further than the positive one.
    const quint64 largestScaled = static_cast<quint64>(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0);
    // Rejects leftover characters, text without a digit and more than 15 whole digits, leading
    // zeros included; the length limit keeps toULongLong from overflowing.
    if (pos != body.size() || (whole.isEmpty() && fraction.isEmpty()) || whole.size() > 15)
        ThrowNotValid(text, "floating point value");
    const quint64 wholeValue = whole.isEmpty() ? 0 : whole.toULongLong();
    if (wholeValue > kCurrencyWholeLimit)
        ThrowNotValid(text, "floating point value");
    // Padded on the right to count ten-thousandths: ".5" becomes 5000.
    const QString four = fraction.left(4).leftJustified(4, '0');
    const bool roundUp = fraction.size() > 4 && fraction[4].digitValue() >= 5;
    const quint64 scaled = wholeValue * 10000 + four.toULongLong() + (roundUp ? 1 : 0);
    if (scaled > largestScaled)
        ThrowNotValid(text, "floating point value");
    const qint64 result = static_cast<qint64>(scaled / 10000 + ((scaled % 10000) >= 5000 ? 1 : 0));
    return negative ? -result : result;
}

double ParseFloat(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok)
        ThrowNotValid(text, "floating point value");
    return value;
}

bool ParseBoolean(const QString& text)
{
    const QString body = text.trimmed();
    if (body.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (body.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    // Other text must be a number: "0" is false, "2" is true.
    bool ok = false;
    const double number = body.toDouble(&ok);
    if (!ok)
        ThrowNotValid(text, "boolean value");
    return number != 0;
}

// A year of one or two digits is the one within fifty years of the current year, so that a date
// shown with "yy" reads back as the same date: 2026 takes 1976..2075.
int CompleteYear(int twoDigitYear, int currentYear)
{
    // Starts in the century of the window's first year and moves on by 100 if that falls before
    // the window. In 2026 the window starts at 1976: 76 gives 1976, 75 gives 1975 and so 2075.
    const int windowStart = currentYear - 50;
    const int year = windowStart - windowStart % 100 + twoDigitYear;
    return year < windowStart ? year + 100 : year;
}

// Only one or two ASCII digits after the last dot are completed. In 2026 "01.02.26" becomes
// "01.02.2026"; "01.02.1926" and text without a dot pass through unchanged.
QString WithCompleteYear(const QString& date)
{
    const qsizetype dot = date.lastIndexOf(QLatin1Char('.'));
    const QString year = date.mid(dot + 1);
    const bool shortYear = dot >= 0 && !year.isEmpty() && year.size() <= 2 &&
                           std::all_of(year.begin(), year.end(), [](QChar c) { return c >= '0' && c <= '9'; });
    if (!shortYear)
        return date;
    return date.left(dot + 1) + QString::number(CompleteYear(year.toInt(), QDate::currentDate().year()));
}

QDate ParseDateText(const QString& text)
{
    try {
        const DateParts parts = DecodeDate(ParseDate(WithCompleteYear(text.trimmed()).toStdString()));
        return QDate(parts.Year, parts.Month, parts.Day);
    } catch (const Exception&) {
        // The message quotes the text as typed, not the one with the completed year.
        ThrowNotValid(text, "date");
    }
}

QTime ParseTimeText(const QString& text)
{
    const QString body = text.trimmed();
    // The first format that fits the whole text wins: "7:05" fails with seconds and is read by the
    // second one.
    for (const char* format : {"H:mm:ss", "H:mm", "H:mm:ss.zzz"}) {
        const QTime time = QTime::fromString(body, QLatin1String(format));
        if (time.isValid())
            return time;
    }
    ThrowNotValid(text, "time");
}

QDateTime ParseDateTimeText(const QString& text)
{
    const QString body = text.trimmed();
    // The first blank separates date from time; without one the time is midnight. An error in
    // either half is reported again with the whole text.
    const qsizetype space = body.indexOf(QLatin1Char(' '));
    try {
        if (space < 0)
            return QDateTime(ParseDateText(body), QTime(0, 0));
        return QDateTime(ParseDateText(body.left(space)), ParseTimeText(body.mid(space + 1)));
    } catch (const EConvertError&) {
        ThrowNotValid(text, "date and time");
    }
}

QDateTime ToDateTime(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        return QDateTime(value.toDate(), QTime(0, 0));
    case QMetaType::QTime:
        // A bare time gets day zero as its date, matching a day number below 1.
        return QDateTime(kDayZero, value.toTime());
    case QMetaType::QDateTime:
        return value.toDateTime();
    case QMetaType::Double:
    case QMetaType::Float: {
        const double days = value.toDouble();
        const double whole = std::trunc(days);
        // The fraction counts forward from midnight even for negative numbers: -1.25 is day -1,
        // 29.12.1899, plus 0.25 day, so 06:00.
        const qint64 msecs = std::llround(std::fabs(days - whole) * 86400000.0);
        return QDateTime(kDayZero.addDays(static_cast<qint64>(whole)), QTime(0, 0)).addMSecs(msecs);
    }
    default:
        throw EConvertError("Could not convert variant to date");
    }
}

QString DateTimeText(const QDateTime& value)
{
    const QString date = value.date().toString(kDateFormat);
    // Midnight is left out, and ParseDateTimeText reads a date without a time as midnight, so the
    // value survives the round trip.
    if (value.time() == QTime(0, 0))
        return date;
    return date + QLatin1Char(' ') + value.time().toString(kTimeFormat);
}

QString NumberText(const QVariant& value, TZelEditDataType type, const QString& displayFormat)
{
    // A pattern takes the value through double. Without one, floats show up to 15 significant
    // digits, while integers go through a 64-bit integer and keep all their digits.
    if (!displayFormat.isEmpty())
        return FormatFloat(displayFormat, value.toDouble());
    if (type == etFloat)
        return QString::number(value.toDouble(), 'g', 15);
    return QString::number(value.toLongLong());
}

QString DateText(const QVariant& value, TZelEditDataType type, const QString& displayFormat)
{
    const QDateTime dateTime = ToDateTime(value);
    if (!displayFormat.isEmpty())
        return FormatDateTime(displayFormat, dateTime);
    if (type == etDate)
        return dateTime.date().toString(kDateFormat);
    if (type == etTime)
        return dateTime.time().toString(kTimeFormat);
    return DateTimeText(dateTime);
}

// ---- number patterns ----

QStringList SplitSections(const QString& pattern)
{
    // Starts with one empty section, so the result has at least one and sections[0] exists even
    // for an empty pattern.
    QStringList sections(QString{});
    QChar quote;
    for (QChar c : pattern) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == '\'' || c == '"') {
            // A semicolon inside quotes does not split. The quotes stay in the section because
            // ParseNumberPattern needs them: 'a;b';0 gives 'a;b' and 0.
            quote = c;
        } else if (c == ';') {
            sections.append(QString());
            continue;
        }
        sections.last() += c;
    }
    return sections;
}

// One section in parsed form: the text around the number and the digit counts. MinDecimals does
// not exceed MaxDecimals, and decimals between the two are shown only where needed.
struct NumberPattern {
    QString Prefix, Suffix;
    int MinIntegerDigits = 0, MinDecimals = 0, MaxDecimals = 0;
    bool Grouping = false, HasDigits = false;
};

NumberPattern ParseNumberPattern(const QString& section)
{
    NumberPattern pattern;
    bool afterPoint = false;
    QChar quote;
    for (QChar c : section) {
        if (!quote.isNull()) {
            // Quoted characters are plain text even if they are 0 or #. They go in front of the
            // number until the first digit place is seen, and behind it afterwards.
            if (c == quote)
                quote = QChar();
            else
                (pattern.HasDigits ? pattern.Suffix : pattern.Prefix) += c;
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '0' || c == '#') {
            // Text between digit places is dropped, so the suffix holds only what follows the last
            // one: "0-0" ends with two integer digits and no suffix.
            if (!pattern.Suffix.isEmpty()) {
                pattern.Suffix.clear();
            }
            pattern.HasDigits = true;
            if (afterPoint) {
                ++pattern.MaxDecimals;
                // The last 0 sets the minimum, even after a #: "0.0##" gives 1 to 3 decimals,
                // "0.0#0" exactly 3.
                if (c == '0')
                    pattern.MinDecimals = pattern.MaxDecimals;
            } else if (c == '0') {
                ++pattern.MinIntegerDigits;
            }
        } else if (c == '.' && !afterPoint) {
            afterPoint = true;
        } else if (c == ',' && !afterPoint) {
            pattern.Grouping = true;
        } else {
            (pattern.HasDigits ? pattern.Suffix : pattern.Prefix) += c;
        }
    }
    return pattern;
}

QString GroupThousands(const QString& digits)
{
    QString grouped;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // Counts the digits still to come: in "1234567" six remain before the 2 and three before
        // the 5, giving "1 234 567".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += kThousandSeparator;
        grouped += digits[i];
    }
    return grouped;
}

// Takes the magnitude without its sign. For "#,##0.00" and 1234.5 the digits are "1234.50", both
// decimals are required and grouping gives "1 234.50".
QString FormatWithPattern(const NumberPattern& pattern, double magnitude, bool withSign)
{
    // A section without digit places is pure text and shows no number at all.
    if (!pattern.HasDigits)
        return pattern.Prefix + pattern.Suffix;
    QString digits = QString::number(magnitude, 'f', pattern.MaxDecimals);
    QString whole = digits.section(QLatin1Char('.'), 0, 0);
    QString fraction = digits.section(QLatin1Char('.'), 1);
    // Drops the optional zeros: 2.5 under "0.0##" goes from "2.500" to "2.5".
    while (fraction.size() > pattern.MinDecimals && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    // Without a required integer digit a zero before the point disappears: 0.5 under "#.##" gives
    // ".5".
    if (whole == QLatin1String("0") && pattern.MinIntegerDigits == 0)
        whole.clear();
    // Padding comes before grouping, so the added zeros are grouped as well.
    whole = whole.rightJustified(pattern.MinIntegerDigits, QLatin1Char('0'));
    if (pattern.Grouping)
        whole = GroupThousands(whole);
    // Looks at the rounded digits, so -0.001 under "0.00" shows "0.00" without a minus.
    const bool nonZero = whole.contains(QRegularExpression(QStringLiteral("[1-9]"))) ||
                         fraction.contains(QRegularExpression(QStringLiteral("[1-9]")));
    QString text = whole + (fraction.isEmpty() ? QString() : QLatin1Char('.') + fraction);
    // The minus stands next to the digits, after the prefix: -5 under 'No '0 gives "No -5".
    if (withSign && nonZero)
        text.prepend(QLatin1Char('-'));
    return pattern.Prefix + text + pattern.Suffix;
}

// ---- date-time patterns ----

qsizetype RunLength(const QString& pattern, qsizetype pos)
{
    // Upper and lower case count as the same letter, so "Yyyy" is a run of 4.
    qsizetype end = pos;
    while (end < pattern.size() && pattern[end].toLower() == pattern[pos].toLower())
        ++end;
    return end - pos;
}

QString DateTimeToken(QChar letter, qsizetype count, bool minutesContext, const QDateTime& value)
{
    const QLocale locale;
    switch (letter.toLower().unicode()) {
    case 'd':
        // One to four letters pass to Qt as day number or day name; five or more give the full
        // date.
        if (count >= 5)
            return value.date().toString(kDateFormat);
        return locale.toString(value.date(), QString(count, QLatin1Char('d')));
    case 'm':
        // Qt tells the two apart by case: "m" is minutes, "M" is months. The caller decides which
        // is meant.
        if (minutesContext)
            return locale.toString(value.time(), QString(qMin<qsizetype>(count, 2), QLatin1Char('m')));
        return locale.toString(value.date(), QString(qMin<qsizetype>(count, 4), QLatin1Char('M')));
    case 'y':
        // Qt knows only two and four letters for the year, so "y" is shown as "yy" and "yyy" as
        // "yyyy".
        return locale.toString(value.date(), count <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy"));
    case 'h':
        return locale.toString(value.time(), count == 1 ? QStringLiteral("H") : QStringLiteral("HH"));
    case 'n':
        return locale.toString(value.time(), count == 1 ? QStringLiteral("m") : QStringLiteral("mm"));
    case 's':
        return locale.toString(value.time(), count == 1 ? QStringLiteral("s") : QStringLiteral("ss"));
    case 'z':
        return locale.toString(value.time(), QStringLiteral("zzz"));
    // The length of the run does not matter: "cc" gives the date and time once.
    case 'c':
        return DateTimeText(value);
    default:
        return QString(count, letter);
    }
}

} // namespace

QString FormatFloat(const QString& pattern, double value)
{
    if (pattern.isEmpty())
        return QString::number(value, 'g', 15);
    const QStringList sections = SplitSections(pattern);
    // Sections are positive;negative;zero. An absent or empty one falls back to the first, which
    // is also the only one that gets a minus sign: -5 gives "(5)" under "0;(0)" and "-5" under
    // "0". The choice uses the value before rounding.
    if (value == 0 && sections.size() >= 3 && !sections[2].isEmpty())
        return FormatWithPattern(ParseNumberPattern(sections[2]), 0, false);
    if (value < 0 && sections.size() >= 2 && !sections[1].isEmpty())
        return FormatWithPattern(ParseNumberPattern(sections[1]), -value, false);
    return FormatWithPattern(ParseNumberPattern(sections[0]), std::fabs(value), value < 0);
}

QString FormatDateTime(const QString& pattern, const QDateTime& value)
{
    QString text;
    // Tells minutes from months: in "dd.mm.yyyy hh:mm" the first mm is the month, the second the
    // minutes. Separators and m itself leave it as it is; another pattern letter clears it.
    bool afterHour = false;
    for (qsizetype pos = 0; pos < pattern.size();) {
        const QChar c = pattern[pos];
        if (c == '\'' || c == '"') {
            // A quote that is not closed takes the rest of the pattern as text.
            const qsizetype end = pattern.indexOf(c, pos + 1);
            text += pattern.mid(pos + 1, (end < 0 ? pattern.size() : end) - pos - 1);
            pos = end < 0 ? pattern.size() : end + 1;
            continue;
        }
        if (!QStringLiteral("dmyhnszc").contains(c.toLower())) {
            // A slash stands for the date separator, which is a dot here as in kDateFormat.
            text += (c == '/') ? QLatin1Char('.') : c;
            ++pos;
            continue;
        }
        const qsizetype count = RunLength(pattern, pos);
        text += DateTimeToken(c, count, afterHour, value);
        if (c.toLower() == 'h')
            afterHour = true;
        else if (c.toLower() != 'm')
            afterHour = false;
        pos += count;
    }
    return text;
}

QString ZelValueToText(const QVariant& value, TZelEditDataType type, const QString& displayFormat)
{
    // Tested before the type, so a null value shows as empty text even when no data type is set.
    if (value.isNull())
        return QString();
    if (type == etUnknown)
        throw EConvertError("Cannot convert etUnknown to string. EditDataType not specified.");
    switch (type) {
    case etInteger:
    case etLargeInt:
    case etFloat:
        return NumberText(value, type, displayFormat);
    case etBoolean:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case etDate:
    case etTime:
    case etDateTime:
        return DateText(value, type, displayFormat);
    default:
        return VariantToText(value);
    }
}

QVariant ZelTextToValue(const QString& text, TZelEditDataType type, const QVariant& currentValue)
{
    switch (type) {
    case etUnknown:
        throw EConvertError("Cannot convert string to etUnknown. EditDataType not specified.");
    case etString:
        return text;
    case etInteger:
        return ParseInteger(text);
    case etLargeInt:
        return ParseLargeInt(text);
    case etFloat:
        // The text may be a whole expression: "2+3" gives 5. Errors come from Evaluate, as
        // ECalcError or Exception, and the long double result is narrowed to double.
        return static_cast<double>(Evaluate(text));
    case etBoolean:
        return ParseBoolean(text);
    case etDate:
        return ParseDateText(text);
    case etTime:
        return ParseTimeText(text);
    case etDateTime:
        return ParseDateTimeText(text);
    case etVariant:
        return GuessVariantValue(text, currentValue);
    }
    return text;
}

// The type of the current value decides how the text is read. When that reading fails with a
// std::exception, the text itself becomes the value.
QVariant GuessVariantValue(const QString& text, const QVariant& currentValue)
{
    try {
        switch (currentValue.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
        case QMetaType::Long:
        case QMetaType::ULong:
            return ParseInteger(text);
        case QMetaType::Double:
        case QMetaType::Float:
            return ParseFloat(text);
        case QMetaType::QDate:
        case QMetaType::QDateTime:
            return ParseDateText(text);
        case QMetaType::Bool:
            return ParseBoolean(text);
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            // With no current type the narrowest reading is tried first: "12" becomes an integer,
            // "1.5" fails as one and becomes a double.
            try {
                return ParseInteger(text);
            } catch (const EConvertError&) {
                return ParseFloat(text);
            }
        default:
            return text;
        }
    } catch (const std::exception&) {
        return text;
    }
}

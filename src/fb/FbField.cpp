/*
 * Converts the cached cell of a query's current row to text, integer, floating-point, date,
 * fixed-point or variant values. A field reads through its query and column index on every call,
 * so the same field yields new values as the query's current row moves. Each conversion asks
 * IsNull first and answers NULL, or the lack of a current row, with an empty or zero value; only
 * then does it build a Cell and switch on the column's kind. Kinds with no sensible conversion,
 * and numbers that do not fit an integer result, raise EConvertError.
 */
#include "FbQuery.h"

#include "FbError.h"
#include "FbNumeric.h"
#include "FbQueryImpl.h"
#include "FbTypes.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// One cell of the cached result: the column and the current row.
struct Cell {
    // Rows and Column refer into the query's own cache, so a Cell is made afresh for each
    // conversion and must not be kept beyond it.
    const FbRowCache& Rows;
    const FbColumn& Column;
    int Row;
    int Index;

    template <typename T>
    T Get() const { return Rows.Fixed<T>(Row, Index); }
    std::string_view Text() const { return Rows.Text(Row, Index); }

    bool IsInteger() const
    {
        return Column.Kind == FbColumnKind::Short || Column.Kind == FbColumnKind::Long ||
               Column.Kind == FbColumnKind::Int64;
    }
    // Gives the raw stored integer, before the column's scale is applied. Any kind other than
    // Short and Long is read as 64 bits, so call it only for the three integer kinds.
    int64_t Scaled() const
    {
        switch (Column.Kind) {
        case FbColumnKind::Short: return Get<int16_t>();
        case FbColumnKind::Long: return Get<int32_t>();
        default: return Get<int64_t>();
        }
    }
};

// Being noreturn, it can end a switch in a function that must return a value.
[[noreturn]] void ThrowConversion(const Cell& cell, const char* target)
{
    throw EConvertError("Cannot convert field '" + cell.Column.Name + "' to " + target);
}

// ISC_TIME counts ten-thousandths of a second; the fraction is dropped, not rounded. For example
// 452961234 gives 45296 seconds, which prints as 12:34:56.
std::string TimeText(ISC_TIME time)
{
    const unsigned seconds = static_cast<unsigned>(time / 10000);
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", seconds / 3600 % 100, seconds / 60 % 60, seconds % 60);
    return text;
}

// Pads with blanks up to the column's CharLength: "AB" in a column of 5 becomes "AB" and three
// blanks. Longer text is left uncut.
std::string CharText(const Cell& cell)
{
    std::string text(cell.Text());
    if (text.size() < static_cast<size_t>(cell.Column.CharLength))
        text.resize(static_cast<size_t>(cell.Column.CharLength), ' ');
    return text;
}

// The exponent must not exceed 18, the largest power of ten an int64_t holds; callers check this
// first.
int64_t Pow10(int exponent)
{
    int64_t result = 1;
    for (int i = 0; i < exponent; ++i)
        result *= 10;
    return result;
}

// The value is the stored integer times ten to the power of the scale, and it must come out whole.
// With scale -2, a stored 1500 gives 15, while 1550 leaves a remainder of 50 and throws.
int64_t ScaledToInt64(const Cell& cell)
{
    const int64_t value = cell.Scaled();
    const int scale = cell.Column.Scale;
    if (scale == 0)
        return value;
    if (scale > 0) {
        int64_t result = 0;
        // The scale is tested first, so that Pow10 itself cannot overflow before the
        // multiplication is checked.
        if (scale > 18 || __builtin_mul_overflow(value, Pow10(scale), &result))
            ThrowConversion(cell, "an integer");
        return result;
    }
    if (-scale > 18)
        ThrowConversion(cell, "an integer");
    const int64_t divisor = Pow10(-scale);
    if (value % divisor != 0)
        throw EConvertError("'" + ScaledToText(value, scale) + "' is not a valid integer value");
    return value / divisor;
}

int64_t FloatToInt64(double value)
{
    // The limit lies just under 2^63, which keeps the cast below defined. NaN fails the first
    // test, as it is unequal to itself, and infinity fails the second.
    if (value != std::trunc(value) || !(std::fabs(value) < 9.2e18))
        throw EConvertError("'" + FloatToText(value) + "' is not a valid integer value");
    return static_cast<int64_t>(value);
}

// Expects a current row: callers return early on IsNull, which is also true when there is none.
Cell CurrentCell(const FbQuery& query, int index)
{
    const FbQuery::Impl& q = query.GetImpl();
    q.CheckField(index);
    return Cell{q.Rows, q.Rows.Columns()[static_cast<size_t>(index)], q.Current, index};
}

} // namespace


// Needs no current row, only a valid column index.
const std::string& FbField::FieldName() const
{
    const FbQuery::Impl& q = m_query->GetImpl();
    q.CheckField(m_index);
    return q.Rows.Columns()[static_cast<size_t>(m_index)].Name;
}

bool FbField::IsNull() const
{
    // HasRow is tested before the cache is asked, because without a row Current names no cell to
    // look up.
    const FbQuery::Impl& q = m_query->GetImpl();
    q.CheckField(m_index);
    return !q.HasRow() || q.Rows.IsNull(q.Current, m_index);
}

// NULL and an empty text both give an empty string; only IsNull tells them apart.
std::string FbField::AsString() const
{
    if (IsNull())
        return {};
    const Cell cell = CurrentCell(*m_query, m_index);
    switch (cell.Column.Kind) {
    case FbColumnKind::Short:
    case FbColumnKind::Long:
    case FbColumnKind::Int64: return ScaledToText(cell.Scaled(), cell.Column.Scale);
    case FbColumnKind::Float: return FloatToText(cell.Get<float>());
    case FbColumnKind::Double: return FloatToText(cell.Get<double>());
    case FbColumnKind::Date: return FormatDate(IscDateToDay(cell.Get<ISC_DATE>()));
    case FbColumnKind::Time: return TimeText(cell.Get<ISC_TIME>());
    case FbColumnKind::Timestamp: {
        const auto timestamp = cell.Get<ISC_TIMESTAMP>();
        std::string text = FormatDate(IscDateToDay(timestamp.timestamp_date));
        // Midnight shows the date alone. The test is on the raw units, so a time under one second
        // still adds " 00:00:00".
        if (timestamp.timestamp_time != 0)
            text += " " + TimeText(timestamp.timestamp_time);
        return text;
    }
    case FbColumnKind::Boolean: return cell.Get<char>() != 0 ? "True" : "False";
    case FbColumnKind::Char: return CharText(cell);
    case FbColumnKind::VarChar:
    case FbColumnKind::Blob: return std::string(cell.Text());
    case FbColumnKind::Null: break;
    }
    return {};
}

// Dates and times are refused here, although AsFloat accepts them.
int64_t FbField::AsInt64() const
{
    if (IsNull())
        return 0;
    const Cell cell = CurrentCell(*m_query, m_index);
    switch (cell.Column.Kind) {
    case FbColumnKind::Short:
    case FbColumnKind::Long:
    case FbColumnKind::Int64: return ScaledToInt64(cell);
    case FbColumnKind::Float: return FloatToInt64(cell.Get<float>());
    case FbColumnKind::Double: return FloatToInt64(cell.Get<double>());
    case FbColumnKind::Boolean: return cell.Get<char>() != 0 ? 1 : 0;
    case FbColumnKind::Char:
    case FbColumnKind::VarChar:
    case FbColumnKind::Blob: return TextToInt64(cell.Text());
    default: ThrowConversion(cell, "an integer");
    }
}

int32_t FbField::AsInteger() const
{
    const int64_t value = AsInt64();
    // Narrowing is checked, so 3000000000 throws instead of wrapping to a negative number.
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        throw EConvertError("'" + std::to_string(value) + "' is not a valid integer value");
    return static_cast<int32_t>(value);
}

double FbField::AsFloat() const
{
    if (IsNull())
        return 0;
    const Cell cell = CurrentCell(*m_query, m_index);
    switch (cell.Column.Kind) {
    case FbColumnKind::Short:
    case FbColumnKind::Long:
    case FbColumnKind::Int64: return ScaledToDouble(cell.Scaled(), cell.Column.Scale);
    case FbColumnKind::Float: return cell.Get<float>();
    case FbColumnKind::Double: return cell.Get<double>();
    case FbColumnKind::Boolean: return cell.Get<char>() != 0 ? 1 : 0;
    case FbColumnKind::Date:
    case FbColumnKind::Time:
    // Date kinds share AsDateTime's result, so a date read as a number is its day count with the
    // time as the fraction.
    case FbColumnKind::Timestamp: return AsDateTime();
    case FbColumnKind::Char:
    case FbColumnKind::VarChar:
    case FbColumnKind::Blob: return TextToDouble(cell.Text());
    case FbColumnKind::Null: break;
    }
    return 0;
}

TDateTime FbField::AsDateTime() const
{
    if (IsNull())
        return 0;
    const Cell cell = CurrentCell(*m_query, m_index);
    switch (cell.Column.Kind) {
    case FbColumnKind::Date: return IscDateToDay(cell.Get<ISC_DATE>());
    // A time alone becomes a fraction of a day: noon is 0.5.
    case FbColumnKind::Time: return cell.Get<ISC_TIME>() / kIscTimeUnitsPerDay;
    case FbColumnKind::Timestamp: return IscTimestampToDateTime(cell.Get<ISC_TIMESTAMP>());
    case FbColumnKind::Char:
    case FbColumnKind::VarChar:
    case FbColumnKind::Blob: {
        std::string text(cell.Text());
        // Trailing blanks, such as those filling up a CHAR value, are removed before the date is
        // parsed.
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        return ParseDate(text);
    }
    default: ThrowConversion(cell, "a date");
    }
}

// The result counts ten-thousandths, so a true Boolean is 10000, standing for 1.0000.
int64_t FbField::AsFixed4() const
{
    if (IsNull())
        return 0;
    const Cell cell = CurrentCell(*m_query, m_index);
    switch (cell.Column.Kind) {
    case FbColumnKind::Short:
    case FbColumnKind::Long:
    case FbColumnKind::Int64: return ScaledToFixed4(cell.Scaled(), cell.Column.Scale);
    case FbColumnKind::Float: return FloatToFixed4(cell.Get<float>());
    case FbColumnKind::Double: return FloatToFixed4(cell.Get<double>());
    case FbColumnKind::Boolean: return cell.Get<char>() != 0 ? 10000 : 0;
    case FbColumnKind::Char:
    case FbColumnKind::VarChar:
    case FbColumnKind::Blob: return TextToFixed4(cell.Text());
    default: ThrowConversion(cell, "a fixed-point number");
    }
}

// NULL stays distinct here as an empty Variant, unlike the zero of the numeric conversions.
Variant FbField::AsVariant() const
{
    if (IsNull())
        return Variant();
    const Cell cell = CurrentCell(*m_query, m_index);
    switch (cell.Column.Kind) {
    case FbColumnKind::Short:
    case FbColumnKind::Long:
        // Only unscaled Short and Long values stay integers; a scaled one, such as a stored 1250
        // with scale -2, becomes the double 12.5.
        if (cell.Column.Scale == 0)
            return Variant(static_cast<int32_t>(cell.Scaled()));
        return Variant(AsFloat());
    case FbColumnKind::Boolean: return Variant(static_cast<int32_t>(cell.Get<char>() != 0 ? 1 : 0));
    case FbColumnKind::Char:
    case FbColumnKind::VarChar:
    case FbColumnKind::Blob: return Variant(AsString());
    case FbColumnKind::Null: return Variant();
    // Int64 comes here even with scale 0, as do floats, dates and times, so all of these arrive as
    // doubles.
    default: return Variant(AsFloat());
    }
}

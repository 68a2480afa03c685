/*
 * Fills a prepared statement's input variables with parameter values. Bind walks the marker slots
 * and picks each slot's parameter; BindValue chooses the type to send, from the parameter's
 * declared type or else from the value's kind and the described type. The typed helpers convert
 * the value and pass its bytes to Place, which copies them into the slot's buffer and points the
 * variable there. The variables hold raw pointers into the two member vectors, so another Bind
 * makes the pointers of the previous one invalid.
 */
#include "FbParamBinder.h"

#include "FbError.h"
#include "FbNumeric.h"
#include "FbStatement.h"
#include "FbTypes.h"

#include <cmath>
#include <limits>

namespace {

int32_t DayOfValue(const Variant& value)
{
    switch (value.GetKind()) {
    case Variant::Kind::Integer: return value.AsInteger();
    case Variant::Kind::Double: return DayNumber(value.AsDouble());
    case Variant::Kind::String: return DayNumber(ParseDate(value.AsString()));
    case Variant::Kind::Null: break;
    }
    return 0;
}

int32_t IntegerOfValue(const Variant& value)
{
    int64_t result = 0;
    switch (value.GetKind()) {
    case Variant::Kind::Integer: return value.AsInteger();
    case Variant::Kind::Double: {
        // Ties go to even under the default rounding mode: 2.5 becomes 2 and 3.5 becomes 4.
        const double rounded = std::nearbyint(value.AsDouble());
        // Must come before the cast, which is undefined for values outside int32_t; the negated
        // form refuses NaN as well.
        if (!(std::fabs(rounded) <= 2147483647.0))
            throw EConvertError("'" + FloatToText(value.AsDouble()) + "' is not a valid integer value");
        return static_cast<int32_t>(rounded);
    }
    case Variant::Kind::String: result = TextToInt64(value.AsString()); break;
    case Variant::Kind::Null: break;
    }
    // Text is parsed as 64 bits, so "3000000000" gets through TextToInt64 and is refused here.
    if (result < std::numeric_limits<int32_t>::min() || result > std::numeric_limits<int32_t>::max())
        throw EConvertError("'" + value.AsString() + "' is not a valid integer value");
    return static_cast<int32_t>(result);
}

std::string TextOfValue(const Variant& value)
{
    switch (value.GetKind()) {
    case Variant::Kind::Integer: return std::to_string(value.AsInteger());
    case Variant::Kind::Double: return FloatToText(value.AsDouble());
    case Variant::Kind::String: return value.AsString();
    case Variant::Kind::Null: break;
    }
    return {};
}

bool IsTextType(short sqlType)
{
    return sqlType == SQL_TEXT || sqlType == SQL_VARYING;
}

} // namespace

void FbParamBinder::Bind(FbSqlda& input, const std::vector<FbParam>& params, const std::vector<int>& markerParams)
{
    const size_t count = static_cast<size_t>(input.Count());
    // Both vectors get their final size before any slot takes a pointer into them; growing them
    // later would leave sqldata and sqlind dangling.
    m_buffers.assign(count, std::string());
    m_indicators.assign(count, 0);
    // markerParams maps marker positions to parameter indexes: with {0, 1, 0} the first parameter
    // is copied into slots 0 and 2, each with its own buffer.
    for (size_t slot = 0; slot < count; ++slot) {
        XSQLVAR& var = input.Var(static_cast<int>(slot));
        // Markers written as "?" in the text have no parameter of their own: they stay NULL.
        if (slot >= markerParams.size())
            BindNull(var, slot);
        else
            BindValue(var, slot, params[static_cast<size_t>(markerParams[slot])]);
    }
}

void FbParamBinder::BindValue(XSQLVAR& var, size_t slot, const FbParam& param)
{
    const Variant& value = param.Value();
    // Tested before the declared type, so an empty Date or Integer parameter goes out as NULL in
    // the type the server described.
    if (value.IsNull()) {
        BindNull(var, slot);
        return;
    }
    // A declared type wins over both the value's kind and the server's description.
    switch (param.DataType()) {
    case FbParamType::Date: BindDate(var, slot, value); return;
    case FbParamType::Integer: BindInteger(var, slot, value); return;
    case FbParamType::String: BindText(var, slot, TextOfValue(value)); return;
    case FbParamType::Unknown: break;
    }
    const short described = SqlBaseType(var.sqltype);
    switch (value.GetKind()) {
    case Variant::Kind::Integer: BindInteger(var, slot, value); return;
    case Variant::Kind::String: BindText(var, slot, value.AsString()); return;
    case Variant::Kind::Double:
        // A Double may be a number or a date-time, and only the described type tells which. A TIME
        // variable is sent a whole timestamp.
        if (described == SQL_TYPE_DATE)
            BindDate(var, slot, value);
        else if (described == SQL_TIMESTAMP || described == SQL_TYPE_TIME)
            BindTimestamp(var, slot, value.AsDouble());
        else
            BindDouble(var, slot, value.AsDouble());
        return;
    case Variant::Kind::Null: break;
    }
    BindNull(var, slot);
}

void FbParamBinder::BindNull(XSQLVAR& var, size_t slot)
{
    // The described length plus room for the two-byte length prefix of a VARYING, so sqldata
    // points at enough memory even though the value is NULL.
    m_buffers[slot].assign(static_cast<size_t>(var.sqllen) + 2, '\0');
    m_indicators[slot] = -1;
    var.sqldata = m_buffers[slot].data();
    var.sqlind = &m_indicators[slot];
    // The low bit of sqltype marks the variable as nullable; without it the indicator is not
    // consulted.
    var.sqltype = static_cast<short>(var.sqltype | 1);
}

void FbParamBinder::BindDate(XSQLVAR& var, size_t slot, const Variant& value)
{
    const ISC_DATE date = DayToIscDate(DayOfValue(value));
    Place(var, slot, SQL_TYPE_DATE, &date, sizeof date);
}

void FbParamBinder::BindTimestamp(XSQLVAR& var, size_t slot, double value)
{
    const ISC_TIMESTAMP timestamp = DateTimeToIscTimestamp(value);
    Place(var, slot, SQL_TIMESTAMP, &timestamp, sizeof timestamp);
}

void FbParamBinder::BindInteger(XSQLVAR& var, size_t slot, const Variant& value)
{
    const ISC_LONG integer = IntegerOfValue(value);
    Place(var, slot, SQL_LONG, &integer, sizeof integer);
}

void FbParamBinder::BindDouble(XSQLVAR& var, size_t slot, double value)
{
    Place(var, slot, SQL_DOUBLE, &value, sizeof value);
}

void FbParamBinder::BindText(XSQLVAR& var, size_t slot, const std::string& text)
{
    // Counts bytes, not characters, and keeps the size within the signed short that Place stores
    // in sqllen.
    if (text.size() > 32765)
        throw EDatabaseError("String parameter is too long");
    // A text variable's sub type is its character set; keep the described one for text
    // parameters, otherwise the connection's own.
    if (!IsTextType(SqlBaseType(var.sqltype)))
        var.sqlsubtype = 0;
    // SQL_TEXT takes its length from sqllen and needs no prefix. An empty text is sent with length
    // 0 and indicator 0, so it is not a NULL.
    Place(var, slot, SQL_TEXT, text.data(), text.size());
}

void FbParamBinder::Place(XSQLVAR& var, size_t slot, short sqlType, const void* data, size_t size)
{
    // Copies the bytes, since callers pass addresses of their own locals. sqldata is taken only
    // afterwards, because assign may reallocate the buffer.
    m_buffers[slot].assign(static_cast<const char*>(data), size);
    m_indicators[slot] = 0;
    var.sqltype = static_cast<short>(sqlType | 1);
    var.sqllen = static_cast<short>(size);
    if (sqlType != SQL_TEXT)
        var.sqlsubtype = 0;
    // The described scale must not stay: with the -2 of a NUMERIC(9,2), a bound integer 5 would be
    // read as 0.05.
    var.sqlscale = 0;
    var.sqldata = m_buffers[slot].data();
    var.sqlind = &m_indicators[slot];
}

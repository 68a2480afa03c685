#pragma once

#include <cstdint>
#include <string>
#include <utility>

// A small variant for parameter values and "as the row gives it" column values:
// Null, a 32-bit integer, a double (dates travel as doubles) or a text (raw bytes).
class Variant {
public:
    enum class Kind { Null, Integer, Double, String };

    Variant() = default;
    Variant(int32_t value) : m_kind(Kind::Integer), m_integer(value) {}
    Variant(double value) : m_kind(Kind::Double), m_double(value) {}
    Variant(std::string value) : m_kind(Kind::String), m_string(std::move(value)) {}
    Variant(const char* value) : m_kind(Kind::String), m_string(value) {}

    static Variant Null() { return Variant(); }

    Kind GetKind() const { return m_kind; }
    bool IsNull() const { return m_kind == Kind::Null; }
    int32_t AsInteger() const { return m_integer; }
    double AsDouble() const { return m_double; }
    const std::string& AsString() const { return m_string; }

private:
    Kind m_kind = Kind::Null;
    int32_t m_integer = 0;
    double m_double = 0;
    std::string m_string;
};

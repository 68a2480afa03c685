#pragma once

#include "NumberFormat.h"
#include "fb/FbQuery.h"

#include <optional>
#include <string>

// Reading a row's columns with the export files' text rules.
class TRowReader {
public:
    explicit TRowReader(const FbQuery& query) : m_query(query) {}

    FbField Field(const char* name) const { return m_query.FieldByName(name); }
    std::string Text(const char* name) const { return Field(name).AsString(); }
    // Ends stripped of characters with codes up to 32.
    std::string Trimmed(const char* name) const;
    // Trimmed, and every separator removed (name columns).
    std::string Name(const char* name) const;
    // NULL stays apart from an empty text.
    std::optional<std::string> OptionalText(const char* name) const;
    std::optional<std::string> OptionalTrimmed(const char* name) const;
    int32_t Integer(const char* name) const { return Field(name).AsInteger(); }
    double Float(const char* name) const { return Field(name).AsFloat(); }
    TDateTime Date(const char* name) const { return Field(name).AsDateTime(); }
    Fixed4 Amount(const char* name) const { return Field(name).AsFixed4(); }
    bool Flag(const char* name) const;
    // The column must be in the row; its value is not used.
    void Require(const char* name) const { (void)Field(name); }

private:
    const FbQuery& m_query;
};

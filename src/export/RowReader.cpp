/*
 * Reads columns by name under the export's text rules, each reader building on a simpler one.
 */
#include "RowReader.h"

#include "database/AppMisc.h"

std::string TRowReader::Trimmed(const char* name) const
{
    return TrimText(Text(name));
}

std::string TRowReader::Name(const char* name) const
{
    return RemoveSeparator(Trimmed(name));
}

std::optional<std::string> TRowReader::OptionalText(const char* name) const
{
    const FbField field = Field(name);
    if (field.IsNull())
        return std::nullopt;
    return field.AsString();
}

std::optional<std::string> TRowReader::OptionalTrimmed(const char* name) const
{
    auto text = OptionalText(name);
    // Trimming never turns a value into null: a text of blanks comes back present but empty.
    if (text)
        *text = TrimText(*text);
    return text;
}

bool TRowReader::Flag(const char* name) const
{
    return IsTrueFlag(Text(name));
}

/*
 * Asks the server over the data module's open connection whether its traffic is compressed and
 * encrypted, and leaves a flag empty where no clear answer comes.
 */
#include "ConnectionWire.h"

#include "AppMisc.h"
#include "DataModule.h"

#include <string>

namespace {

// Takes exactly "TRUE" or "FALSE"; NULL and other texts mean unknown, not false.
std::optional<bool> ContextFlag(const FbQuery& query, const char* field)
{
    if (query.FieldByName(field).IsNull())
        return std::nullopt;
    const std::string text = query.FieldByName(field).AsString();
    if (text == "TRUE")
        return true;
    if (text == "FALSE")
        return false;
    return std::nullopt;
}

} // namespace

TConnectionWire QueryConnectionWire()
{
    TConnectionWire wire;
    if (!HasDM() || !DM().Connected())
        return wire;
    try {
        const auto query = OpenQuery(
            "SELECT RDB$GET_CONTEXT('SYSTEM', 'WIRE_COMPRESSED') AS WIRE_COMPRESSED, "
            "RDB$GET_CONTEXT('SYSTEM', 'WIRE_ENCRYPTED') AS WIRE_ENCRYPTED FROM RDB$DATABASE");
        // Stored one by one: if the second read throws, the first answer is kept.
        wire.Compressed = ContextFlag(*query, "WIRE_COMPRESSED");
        wire.Encrypted = ContextFlag(*query, "WIRE_ENCRYPTED");
    } catch (...) {
        // a server older than the variables answers with an error: it does not say
    }
    return wire;
}

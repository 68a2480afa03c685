/*
 * Answers two questions about the connected database: whether it holds the stored procedures an
 * export calls, and which version it records. The procedure checks read the system table of
 * procedures and compare it with one fixed list. The version functions read COMPANY_DATA into a
 * DatabaseVersion, which IsDatabaseVersionCompatible then judges without touching the database.
 * Nothing here stops an export; the results go back to the caller.
 */
#include "DatabaseChecks.h"

#include "AppMisc.h"
#include "DataModule.h"

#include <set>

// The order decides which name CheckStoredProcs reports when several are missing. The bound of 6
// is repeated in the header's declaration, so a new name means changing both.
const char* const kRequiredStoredProcs[6] = {
    "SP_VIEW_DELIVERY_ITEMS",
    "SP_VIEW_STAT_DEL_COR_INVOICE",
    "SP_VIEW_OT4ET_PROD_KREDORA",
    "SP_SPR_IZPISVANE",
    "SP_VIEW_OT4ET_PRODAJ_KREDORA",
    "SP_SPR_OPIS_NA_FAKTURI_PO_NZOK",
};

// The question asks whether to stop, so a yes ends the transfer and a no lets it continue. The \r
// parts the warning from the question.
const char* const kOldDatabaseVersionQuestion =
    "Версията на базата данни, от коята ще извършвате трансфер на данни не е напълно съвместима с версията "
    "на приложението!\rЖелаете ли да прекратите процеса?";

bool StoredProcExists(const std::string& procedureName)
{
    // The names are the program's own constants, so they go into the text directly.
    const auto query = OpenQueryFmt("SELECT RDB$PROCEDURE_NAME FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = '%s'",
                                    {procedureName});
    // The column is blank-padded, but SQL equality ignores trailing blanks, so no TRIM is needed
    // here.
    return !query->IsEmpty();
}

namespace {

// "'A','B',..." of the required procedures (the program's own constants).
std::string RequiredStoredProcList()
{
    std::string list;
    // The comma goes before each name but the first, so the list fits inside IN (...) with no
    // trailing comma.
    for (const char* name : kRequiredStoredProcs)
        list += std::string(list.empty() ? "" : ",") + "'" + name + "'";
    return list;
}

} // namespace

bool CheckStoredProcs(std::string& message)
{
    // One query for all of them: over a slow line each query costs round trips.
    const auto query = OpenQueryFmt(
        "SELECT TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME IN (%s)", {RequiredStoredProcList()});
    // The names are compared as exact C++ strings from here on, which is why the query trims the
    // padding.
    std::set<std::string> found;
    for (query->First(); !query->Eof(); query->Next())
        found.insert(query->Fields(0).AsString());
    // Walks the required list rather than the rows, so the first missing name follows the array's
    // order: with the second and fourth absent, the message names the second.
    for (const char* name : kRequiredStoredProcs) {
        if (found.count(name) == 0) {
            message = FormatText("Не мога да намеря процедурата %s в базата данни!", {name});
            return false;
        }
    }
    return true;
}

DatabaseVersion GetDatabaseVersion()
{
    DatabaseVersion version;
    // HasDM() comes first so that DM() is not called before a data module is set. Unconnected, the
    // caller gets four zeros and an empty Text.
    if (!HasDM() || !DM().Connected())
        return version;
    const auto query = OpenQuery("SELECT * FROM COMPANY_DATA");
    version.Major = query->FieldByName("VER_MAJOR").AsInteger();
    version.Minor = query->FieldByName("VER_MINOR").AsInteger();
    version.Release = query->FieldByName("VER_RELEASE").AsInteger();
    version.Build = query->FieldByName("VER_BUILD").AsInteger();
    version.Text = std::to_string(version.Major) + "." + std::to_string(version.Minor) + "." +
                   std::to_string(version.Release) + "." + std::to_string(version.Build);
    return version;
}

std::string GetDatabaseVersionText()
{
    return GetDatabaseVersion().Text;
}

bool IsDatabaseVersionCompatible(const DatabaseVersion& version)
{
    // Each number is tested by itself, not as part of an ordered version: 2.1.26 fails all three
    // tests, 2.1.27 passes on its release and 2.2.0 on its minor number. Build plays no part, and
    // the all-zero version of an unconnected database gives false.
    return version.Major > 2 || version.Minor > 1 || version.Release > 26;
}

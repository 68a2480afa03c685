// Fetches a large result into the row cache and reads every field by name, printing the time
// and memory it takes. Usage: fb_fetch_bench [rows] (default 1000000).

#include "ScratchDatabase.h"

#include "fb/FbQueryImpl.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>

namespace {

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// ru_maxrss is in kilobytes on Linux, so 204800 comes back as 200. It is a high-water mark that
// does not fall again, so two readings show only growth beyond the earlier peak.
long PeakRssMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

void Fill(FbDatabase& database, FbTransaction& transaction, int rows)
{
    FbQuery query(database, transaction);
    query.SetParamCheck(false);
    query.SetSQL("CREATE TABLE ITEMS (ID INTEGER, DOC_DATE DATE, NAME VARCHAR(80), QUANTITY NUMERIC(15,3), "
                 "PRICE NUMERIC(15,2), VAT DOUBLE PRECISION, FLAG CHAR(1), NOTE VARCHAR(200))");
    query.ExecSQL();
    // Firebird lets a new table be filled only after its CREATE is committed. The retaining commit
    // keeps the transaction open for the insert block.
    transaction.CommitRetaining();
    query.SetSQL("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < " + std::to_string(rows) +
                 ") DO BEGIN INSERT INTO ITEMS VALUES (:I, DATE '2024-01-01' + MOD(:I, 365), "
                 "'\xC0\xED\xE0\xEB\xE3\xE8\xED \xF2\xE0\xE1\xEB. 500mg N' || :I, :I * 0.001, MOD(:I, 10000) / 100.0, "
                 "0.2, IIF(MOD(:I, 2) = 0, 'T', 'F'), IIF(MOD(:I, 7) = 0, NULL, '')); I = I + 1; END END");
    query.ExecSQL();
    transaction.CommitRetaining();
}

} // namespace

int main(int argc, char** argv)
{
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    // Declared first and so destroyed last: query, transaction and attachment are gone before the
    // database is dropped.
    ScratchDatabase scratch;
    FbDatabase database;
    scratch.Configure(database);
    database.Open();
    FbTransaction transaction(database);
    transaction.StartTransaction();

    auto start = std::chrono::steady_clock::now();
    Fill(database, transaction, rows);
    std::printf("filled %d rows in %.2f s\n", rows, SecondsSince(start));

    // Read after the fill, so that memory used for filling is already in the first figure.
    const long rssBefore = PeakRssMegabytes();
    FbQuery query(database, transaction);
    query.SetSQL("SELECT * FROM ITEMS");
    start = std::chrono::steady_clock::now();
    query.Open();
    const double fetchSeconds = SecondsSince(start);
    const size_t arena = query.GetImpl().Rows.ArenaBytes();
    const size_t used = query.GetImpl().Rows.UsedBytes();
    std::printf("fetched %d rows in %.2f s (%.0f rows/s); cache %.1f MB allocated, %.1f bytes per row used; "
                "peak RSS %ld -> %ld MB\n",
                query.RecordCount(), fetchSeconds, query.RecordCount() / fetchSeconds, arena / 1048576.0,
                static_cast<double>(used) / query.RecordCount(), rssBefore, PeakRssMegabytes());

    start = std::chrono::steady_clock::now();
    // The sums use each value that is read, so the reads cannot be optimised away, and they can be
    // compared between runs of the same row count.
    int64_t checksum = 0;
    size_t textBytes = 0;
    // The fields are looked up by name in each row on purpose: the lookup is part of the time
    // measured.
    for (query.First(); !query.Eof(); query.Next()) {
        checksum += query.FieldByName("ID").AsInteger();
        checksum += static_cast<int64_t>(query.FieldByName("DOC_DATE").AsDateTime());
        textBytes += query.FieldByName("NAME").AsString().size();
        checksum += query.FieldByName("QUANTITY").AsFixed4();
        checksum += query.FieldByName("PRICE").AsFixed4();
        checksum += query.FieldByName("VAT").AsFixed4();
        textBytes += query.FieldByName("FLAG").AsString().size();
        textBytes += query.FieldByName("NOTE").AsString().size();
    }
    const double readSeconds = SecondsSince(start);
    std::printf("read 8 fields by name of every row in %.2f s (%.0f fields/s), checksum %lld, text bytes %zu\n",
                readSeconds, 8.0 * query.RecordCount() / readSeconds, static_cast<long long>(checksum), textBytes);
    return 0;
}

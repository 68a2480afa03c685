#pragma once

#include "FbRowCache.h"

#include <ibase.h>

#include <string>
#include <vector>

class FbDatabase;
class FbSqlda;
class FbTransaction;

// Gives the described result columns their buffers and copies each fetched row into the cache
// (reading text blobs whole).
class FbResultFetcher {
public:
    FbResultFetcher(FbSqlda& output, FbDatabase& database, FbTransaction& transaction);

    std::vector<FbColumn> Columns() const;
    void StoreRow(FbRowCache& rows);

private:
    void StoreValue(FbRowCache& rows, int column, const XSQLVAR& var);
    void StoreBlob(FbRowCache& rows, int column, const ISC_QUAD& id);

    FbSqlda& m_output;
    FbDatabase& m_database;
    FbTransaction& m_transaction;
    std::vector<FbColumnKind> m_kinds;
    std::vector<std::string> m_buffers;
    std::vector<ISC_SHORT> m_indicators;
    std::string m_blob;
};

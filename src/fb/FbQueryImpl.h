#pragma once

#include "FbFieldNames.h"
#include "FbQuery.h"
#include "FbRowCache.h"
#include "FbSqlParams.h"

class FbDatabase;
class FbTransaction;

struct FbQuery::Impl {
    Impl(FbDatabase& database, FbTransaction& transaction) : Database(database), Transaction(transaction) {}

    FbDatabase& Database;
    FbTransaction& Transaction;
    std::string Sql;
    FbParsedSql Parsed;
    std::vector<FbParam> Params;
    bool ParamCheck = true;

    bool Active = false;
    FbRowCache Rows;
    FbFieldNames Names;
    int Current = 0;  // row index; meaningless while Rows is empty
    bool AtBof = true;
    bool AtEof = true;
    int ControlsDisabled = 0;

    // Throws when the query is closed.
    void CheckActive() const;
    // Throws when the query is closed or has no such column (a field kept from an earlier open).
    void CheckField(int index) const;
    // True when there is a current row to read.
    bool HasRow() const { return Active && Current < Rows.RowCount(); }
};

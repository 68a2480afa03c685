#pragma once

#include "FbSqlda.h"

#include <ibase.h>

#include <memory>
#include <string>
#include <vector>

class FbDatabase;
class FbTransaction;

// One prepared DSQL statement on the attachment; dropped when destroyed.
class FbStatement {
public:
    FbStatement(FbDatabase& database, FbTransaction& transaction);
    ~FbStatement();
    FbStatement(const FbStatement&) = delete;
    FbStatement& operator=(const FbStatement&) = delete;

    // Prepares the text (dialect 3) and describes its result columns and parameters.
    void Prepare(const std::string& sql);
    FbSqlda& Output() { return m_output; }
    FbSqlda& Input() { return m_input; }
    int StatementType() const { return m_type; }
    bool HasCursor() const { return m_type == isc_info_sql_stmt_select || m_type == isc_info_sql_stmt_select_for_upd; }

    void Execute();               // opens the cursor of a SELECT
    void ExecuteSingleton();      // EXECUTE PROCEDURE: the one row lands in Output()
    bool Fetch();                 // false after the last row
    void CloseCursor();

private:
    void Describe(bool input);
    int ReadStatementType();

    FbDatabase& m_database;
    FbTransaction& m_transaction;
    isc_stmt_handle m_handle = 0;
    FbSqlda m_output;
    FbSqlda m_input;
    int m_type = 0;
    bool m_cursorOpen = false;
};

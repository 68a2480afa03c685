/*
 * Runs one DSQL statement through its life: Prepare, then Execute with Fetch and CloseCursor, or
 * ExecuteSingleton for a single row. Rows land in the buffers that the variables of Output() point
 * to, so these must be set after Prepare and before a row is read.
 */
#include "FbStatement.h"

#include "FbDatabase.h"
#include "FbStatus.h"
#include "FbTransaction.h"

FbStatement::FbStatement(FbDatabase& database, FbTransaction& transaction)
    : m_database(database), m_transaction(transaction)
{
}

FbStatement::~FbStatement()
{
    if (m_handle == 0)
        return;
    // The status is not looked at, since a destructor must not throw.
    ISC_STATUS_ARRAY status{};
    isc_dsql_free_statement(status, &m_handle, DSQL_drop);
}

void FbStatement::Prepare(const std::string& sql)
{
    if (!m_database.Connected())
        throw EDatabaseError("Database not assigned or not connected");
    ISC_STATUS_ARRAY status{};
    isc_dsql_allocate_statement(status, m_database.Handle(), &m_handle);
    CheckStatus(status);
    isc_dsql_prepare(status, m_transaction.Handle(), &m_handle, 0, sql.c_str(), 3, m_output.Get());
    CheckStatus(status);
    if (m_output.Overflowed())
        Describe(false);
    // isc_dsql_prepare describes just the result columns, so the parameters need a call of their
    // own.
    Describe(true);
    m_type = ReadStatementType();
}

void FbStatement::Describe(bool input)
{
    FbSqlda& sqlda = input ? m_input : m_output;
    ISC_STATUS_ARRAY status{};
    for (;;) {
        if (input)
            isc_dsql_describe_bind(status, &m_handle, 1, sqlda.Get());
        else
            isc_dsql_describe(status, &m_handle, 1, sqlda.Get());
        CheckStatus(status);
        if (!sqlda.Overflowed())
            return;
        // With room for 1 and 12 variables described, sqld is 12 and the next round has room for
        // all. The replacement frees the old storage, so earlier XSQLVAR pointers become invalid.
        sqlda = FbSqlda(sqlda.Count());
    }
}

int FbStatement::ReadStatementType()
{
    const char items[] = {isc_info_sql_stmt_type};
    char buffer[16]{};
    ISC_STATUS_ARRAY status{};
    isc_dsql_sql_info(status, &m_handle, sizeof items, items, sizeof buffer, buffer);
    CheckStatus(status);
    if (buffer[0] != isc_info_sql_stmt_type)
        return 0;
    // The reply is the item byte, a two-byte length and then the value, which therefore starts at
    // byte 3.
    const short length = static_cast<short>(isc_vax_integer(buffer + 1, 2));
    return static_cast<int>(isc_vax_integer(buffer + 3, length));
}

void FbStatement::Execute()
{
    ISC_STATUS_ARRAY status{};
    isc_dsql_execute(status, m_transaction.Handle(), &m_handle, 1, m_input.Get());
    CheckStatus(status);
    m_cursorOpen = HasCursor();
}

void FbStatement::ExecuteSingleton()
{
    ISC_STATUS_ARRAY status{};
    isc_dsql_execute2(status, m_transaction.Handle(), &m_handle, 1, m_input.Get(), m_output.Get());
    CheckStatus(status);
}

bool FbStatement::Fetch()
{
    ISC_STATUS_ARRAY status{};
    const ISC_STATUS result = isc_dsql_fetch(status, &m_handle, 1, m_output.Get());
    // 100 means that no row is left; it is not an error, so it is tested before the status.
    if (result == 100)
        return false;
    CheckStatus(status);
    return true;
}

void FbStatement::CloseCursor()
{
    if (!m_cursorOpen)
        return;
    m_cursorOpen = false;
    ISC_STATUS_ARRAY status{};
    // DSQL_close ends the cursor but keeps the prepared statement, which can be executed again.
    isc_dsql_free_statement(status, &m_handle, DSQL_close);
}

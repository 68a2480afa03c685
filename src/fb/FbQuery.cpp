/*
 * Runs a parameterised statement and offers its result as a cursor over rows held in memory.
 * SetSQL parses the text and rebuilds the parameters; Open prepares, binds and executes a local
 * FbStatement and copies its rows into the cache, so moving about later needs no server.
 * Navigation changes only Current, AtBof and AtEof in the shared Impl, and fields are views that
 * read through the same Impl. SetSQL, Open and ExecSQL all begin with Close, which drops the
 * earlier result.
 */
#include "FbQuery.h"

#include "FbDatabase.h"
#include "FbError.h"
#include "FbParamBinder.h"
#include "FbQueryImpl.h"
#include "FbResultFetcher.h"
#include "FbStatement.h"
#include "FbTransaction.h"

void FbQuery::Impl::CheckActive() const
{
    if (!Active)
        throw EDatabaseError("Cannot perform this operation on a closed dataset");
}

void FbQuery::Impl::CheckField(int index) const
{
    // Checked first, so a closed query is reported as closed and not as a bad index.
    CheckActive();
    if (index < 0 || index >= Rows.ColumnCount())
        throw EDatabaseError("List index out of bounds (" + std::to_string(index) + ")");
}

FbQuery::FbQuery(FbDatabase& database, FbTransaction& transaction)
    : m_impl(std::make_unique<Impl>(database, transaction))
{
}

// Defined here, where Impl is a complete type, as unique_ptr needs for deleting it.
FbQuery::~FbQuery() = default;

void FbQuery::SetSQL(const std::string& sql)
{
    Close();
    m_impl->Sql = sql;
    ParseParams();
}

const std::string& FbQuery::SQL() const
{
    return m_impl->Sql;
}

void FbQuery::SetParamCheck(bool check)
{
    // An open result stays open. Switching the check off drops the parameters with their values,
    // and every marker in the text is then bound as NULL.
    m_impl->ParamCheck = check;
    ParseParams();
}

// Rebuilds the parameter list, so references obtained from Params or ParamByName are no longer
// valid afterwards.
void FbQuery::ParseParams()
{
    Impl& q = *m_impl;
    if (q.ParamCheck) {
        q.Parsed = ParseSqlParams(q.Sql);
    } else {
        q.Parsed = FbParsedSql();
        q.Parsed.Sql = q.Sql;
    }
    // Parameters that keep their name keep their type and value.
    std::vector<FbParam> previous = std::move(q.Params);
    // A moved-from vector has unspecified contents; clearing it gives a known start.
    q.Params.clear();
    for (const std::string& name : q.Parsed.Names) {
        FbParam& param = q.Params.emplace_back(name);
        // Names match without letter case, so a value set for :Id carries over to :ID in the new
        // text.
        for (const FbParam& old : previous)
            if (UpperName(old.Name()) == UpperName(name)) {
                param.SetDataType(old.DataType());
                param.SetValue(old.Value());
                break;
            }
    }
}

int FbQuery::ParamCount() const
{
    return static_cast<int>(m_impl->Params.size());
}

FbParam& FbQuery::Params(int index)
{
    if (index < 0 || index >= ParamCount())
        throw EDatabaseError("List index out of bounds (" + std::to_string(index) + ")");
    return m_impl->Params[static_cast<size_t>(index)];
}

FbParam& FbQuery::ParamByName(const std::string& name)
{
    const std::string upper = UpperName(name);
    for (FbParam& param : m_impl->Params)
        if (UpperName(param.Name()) == upper)
            return param;
    throw EDatabaseError("Parameter '" + name + "' not found");
}

void FbQuery::Open()
{
    Close();
    Impl& q = *m_impl;
    try {
        FbStatement statement(q.Database, q.Transaction);
        PrepareAndBind(statement, [&](FbStatement& prepared) {
            // Built between binding and executing, because its constructor gives the output
            // variables the buffers that rows are delivered into.
            FbResultFetcher fetcher(prepared.Output(), q.Database, q.Transaction);
            q.Rows.SetColumns(fetcher.Columns());
            // A cursor yields any number of rows; outputs without a cursor yield one row,
            // delivered by the execution itself; a statement without outputs leaves an empty
            // result with no columns.
            if (prepared.HasCursor()) {
                prepared.Execute();
                while (prepared.Fetch())
                    fetcher.StoreRow(q.Rows);
                prepared.CloseCursor();
            } else if (prepared.Output().Count() > 0) {
                prepared.ExecuteSingleton();
                fetcher.StoreRow(q.Rows);
            } else {
                prepared.Execute();
            }
        });
    } catch (...) {
        // Rows stored before the failure are discarded. Active is still false from Close, so the
        // query is left closed.
        q.Rows.SetColumns({});
        throw;
    }
    for (int i = 0; i < q.Rows.ColumnCount(); ++i)
        q.Names.Add(q.Rows.Columns()[static_cast<size_t>(i)].Name, i);
    // Must be set before First, which throws on an inactive query.
    q.Active = true;
    First();
}

void FbQuery::ExecSQL()
{
    Close();
    Impl& q = *m_impl;
    FbStatement statement(q.Database, q.Transaction);
    PrepareAndBind(statement, [&](FbStatement& prepared) {
        if (!prepared.HasCursor() && prepared.Output().Count() > 0) {
            // Never read, but needed: it supplies the memory ExecuteSingleton writes the output
            // values to. The row itself is discarded.
            FbResultFetcher outputBuffers(prepared.Output(), q.Database, q.Transaction);
            prepared.ExecuteSingleton();
            return;
        }
        prepared.Execute();
        prepared.CloseCursor();
    });
}

// Takes the remaining work as a callback because the input variables point into the local binder,
// so the statement has to be executed before this method returns.
void FbQuery::PrepareAndBind(FbStatement& statement, const std::function<void(FbStatement&)>& run)
{
    Impl& q = *m_impl;
    if (!q.Database.Connected())
        throw EDatabaseError("Database not assigned or not connected");
    // A transaction started here is not ended by the query; committing or rolling back is left to
    // its owner.
    if (!q.Transaction.InTransaction())
        q.Transaction.StartTransaction();
    // Comes before Bind, which fills the input variables this step describes.
    statement.Prepare(q.Parsed.Sql);
    FbParamBinder binder;
    binder.Bind(statement.Input(), q.Params, q.Parsed.MarkerParams);
    run(statement);
}

// Keeps the text, the parameters with their values and the ControlsDisabled count, so Open can
// follow directly. Both end flags become true, which ends a loop on Eof or Bof at once.
void FbQuery::Close()
{
    Impl& q = *m_impl;
    q.Active = false;
    q.Rows.SetColumns({});
    q.Names.Clear();
    q.Current = 0;
    q.AtBof = true;
    q.AtEof = true;
}

bool FbQuery::Active() const
{
    return m_impl->Active;
}

bool FbQuery::IsEmpty() const
{
    return !m_impl->Active || m_impl->Rows.RowCount() == 0;
}

int FbQuery::RecordCount() const
{
    return m_impl->Active ? m_impl->Rows.RowCount() : 0;
}

bool FbQuery::Eof() const
{
    return m_impl->AtEof;
}

bool FbQuery::Bof() const
{
    return m_impl->AtBof;
}

void FbQuery::First()
{
    Impl& q = *m_impl;
    q.CheckActive();
    q.Current = 0;
    q.AtBof = true;
    q.AtEof = q.Rows.RowCount() == 0;
}

void FbQuery::Next()
{
    Impl& q = *m_impl;
    q.CheckActive();
    // Eof is raised by the attempt to pass the last row, not by reaching it. With three rows, the
    // third Next after First leaves Current at 2 and sets AtEof, so the last row can still be
    // read.
    if (q.Current + 1 < q.Rows.RowCount()) {
        ++q.Current;
        q.AtBof = false;
        q.AtEof = false;
    } else {
        q.AtEof = true;
        if (q.Rows.RowCount() == 0)
            q.AtBof = true;
    }
}

void FbQuery::Prior()
{
    Impl& q = *m_impl;
    q.CheckActive();
    // Mirrors Next: at row 0 the position stays and AtBof is set.
    if (q.Current > 0 && q.Rows.RowCount() > 0) {
        --q.Current;
        q.AtBof = false;
        q.AtEof = false;
    } else {
        q.AtBof = true;
        if (q.Rows.RowCount() == 0)
            q.AtEof = true;
    }
}

void FbQuery::Last()
{
    Impl& q = *m_impl;
    q.CheckActive();
    const int count = q.Rows.RowCount();
    q.Current = count > 0 ? count - 1 : 0;
    // Set at once, although Current is on a readable row; a backward loop from here has to test
    // Bof.
    q.AtEof = true;
    q.AtBof = count == 0;
}

size_t FbQuery::CachedBytes() const
{
    return m_impl->Rows.ArenaBytes();
}

int FbQuery::RecNo() const
{
    const Impl& q = *m_impl;
    return q.HasRow() ? q.Current + 1 : 0;
}

FbQuery::Bookmark FbQuery::GetBookmark() const
{
    const Impl& q = *m_impl;
    q.CheckActive();
    // A bookmark is the plain row index, so after another Open the same number may mean a
    // different row. The -1 of an empty result is refused by GotoBookmark.
    return q.HasRow() ? q.Current : -1;
}

void FbQuery::GotoBookmark(Bookmark bookmark)
{
    Impl& q = *m_impl;
    q.CheckActive();
    if (bookmark < 0 || bookmark >= q.Rows.RowCount())
        throw EDatabaseError("Record not found");
    q.Current = bookmark;
    q.AtBof = false;
    q.AtEof = false;
}

void FbQuery::FreeBookmark(Bookmark) {}

void FbQuery::DisableControls()
{
    ++m_impl->ControlsDisabled;
}

void FbQuery::EnableControls()
{
    // The count stops at zero, so a surplus call does not cancel a later DisableControls.
    if (m_impl->ControlsDisabled > 0)
        --m_impl->ControlsDisabled;
}

bool FbQuery::ControlsDisabled() const
{
    return m_impl->ControlsDisabled > 0;
}

int FbQuery::FieldCount() const
{
    return m_impl->Rows.ColumnCount();
}

FbField FbQuery::Fields(int index) const
{
    if (index < 0 || index >= FieldCount())
        throw EDatabaseError("List index out of bounds (" + std::to_string(index) + ")");
    // The field keeps a pointer to this query and no value: it follows the cursor and must not
    // outlive the query.
    return FbField(*this, index);
}

FbField FbQuery::FieldByName(std::string_view name) const
{
    // Close empties the name map, so on a closed query a lookup fails as an unknown field.
    const int index = m_impl->Names.Find(name);
    if (index < 0)
        throw EDatabaseError("Field '" + std::string(name) + "' not found");
    return FbField(*this, index);
}

std::optional<FbField> FbQuery::FindField(std::string_view name) const
{
    const int index = m_impl->Names.Find(name);
    if (index < 0)
        return std::nullopt;
    return FbField(*this, index);
}

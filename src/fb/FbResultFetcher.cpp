/*
 * Carries result rows from the client library into the row cache. The constructor gives every
 * output variable a buffer and a NULL indicator, so it has to run after the statement is prepared
 * and before rows are delivered. Each fetch overwrites those same buffers, and StoreRow copies
 * them out before the next one. Blob columns deliver only an id, whose contents StoreBlob reads
 * while the database and transaction are still usable.
 */
#include "FbResultFetcher.h"

#include "FbDatabase.h"
#include "FbStatement.h"
#include "FbStatus.h"
#include "FbTransaction.h"
#include "FbTypes.h"

#include <cstring>

namespace {

FbColumnKind KindOf(short sqlType)
{
    switch (SqlBaseType(sqlType)) {
    case SQL_SHORT: return FbColumnKind::Short;
    case SQL_LONG: return FbColumnKind::Long;
    case SQL_INT64: return FbColumnKind::Int64;
    case SQL_FLOAT: return FbColumnKind::Float;
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return FbColumnKind::Double;
    case SQL_TYPE_DATE: return FbColumnKind::Date;
    case SQL_TYPE_TIME: return FbColumnKind::Time;
    case SQL_TIMESTAMP: return FbColumnKind::Timestamp;
    case SQL_BOOLEAN: return FbColumnKind::Boolean;
    case SQL_TEXT: return FbColumnKind::Char;
    case SQL_VARYING: return FbColumnKind::VarChar;
    case SQL_BLOB: return FbColumnKind::Blob;
    // Columns of these types are still listed, but StoreRow records NULL for them in every row.
    default: return FbColumnKind::Null;  // arrays and the untyped NULL column
    }
}

// CHAR values arrive padded with blanks. Only the part before the padding is cached ("AB" for a
// CHAR(5) holding AB), while Columns reports the full length as CharLength.
size_t TrimmedCharLength(const char* data, size_t size)
{
    while (size > 0 && data[size - 1] == ' ')
        --size;
    return size;
}

class BlobHandle {
public:
    // Closes the blob on normal return and when an exception leaves StoreBlob. A failed open
    // leaves the handle 0, and then there is nothing to close.
    ~BlobHandle()
    {
        if (handle != 0) {
            ISC_STATUS_ARRAY status{};
            isc_close_blob(status, &handle);
        }
    }
    isc_blob_handle handle = 0;
};

} // namespace

FbResultFetcher::FbResultFetcher(FbSqlda& output, FbDatabase& database, FbTransaction& transaction)
    : m_output(output), m_database(database), m_transaction(transaction)
{
    const size_t count = static_cast<size_t>(output.Count());
    // Sized once, before pointers into the elements are handed out; resizing later would
    // invalidate them.
    m_buffers.resize(count);
    m_indicators.assign(count, 0);
    for (size_t i = 0; i < count; ++i) {
        XSQLVAR& var = output.Var(static_cast<int>(i));
        m_kinds.push_back(KindOf(var.sqltype));
        // sqllen of a VARYING leaves out its two-byte length prefix: a length of 10 needs 12
        // bytes, and one spare makes 13.
        const size_t extra = SqlBaseType(var.sqltype) == SQL_VARYING ? 2 : 0;
        m_buffers[i].assign(static_cast<size_t>(var.sqllen) + extra + 1, '\0');
        var.sqldata = m_buffers[i].data();
        var.sqlind = &m_indicators[i];
        // Sets the nullable bit, so that a NULL is reported through the indicator.
        var.sqltype = static_cast<short>(var.sqltype | 1);
    }
}

std::vector<FbColumn> FbResultFetcher::Columns() const
{
    std::vector<FbColumn> columns;
    for (int i = 0; i < m_output.Count(); ++i) {
        const XSQLVAR& var = m_output.Get()->sqlvar[i];
        FbColumn column;
        // The name is taken by its length field, without relying on a terminating zero.
        column.Name.assign(var.aliasname, static_cast<size_t>(var.aliasname_length));
        column.Kind = m_kinds[static_cast<size_t>(i)];
        column.Scale = var.sqlscale;
        column.CharLength = column.Kind == FbColumnKind::Char ? var.sqllen : 0;
        columns.push_back(std::move(column));
    }
    return columns;
}

void FbResultFetcher::StoreRow(FbRowCache& rows)
{
    rows.BeginRow();
    for (int i = 0; i < m_output.Count(); ++i) {
        // Tested before the data is touched, because for a NULL the buffer may still hold bytes of
        // an earlier row.
        if (m_indicators[static_cast<size_t>(i)] < 0 || m_kinds[static_cast<size_t>(i)] == FbColumnKind::Null)
            rows.SetNull(i);
        else
            StoreValue(rows, i, m_output.Var(i));
    }
    rows.EndRow();
}

void FbResultFetcher::StoreValue(FbRowCache& rows, int column, const XSQLVAR& var)
{
    const char* data = var.sqldata;
    switch (m_kinds[static_cast<size_t>(column)]) {
    case FbColumnKind::Char:
        rows.SetText(column, data, TrimmedCharLength(data, static_cast<size_t>(var.sqllen)));
        return;
    case FbColumnKind::VarChar: {
        unsigned short length = 0;
        // memcpy avoids reading a short through a char pointer. The text starts after these two
        // bytes, and what lies past its length is left over.
        std::memcpy(&length, data, sizeof length);
        rows.SetText(column, data + 2, length);
        return;
    }
    case FbColumnKind::Blob: {
        ISC_QUAD id;
        std::memcpy(&id, data, sizeof id);
        StoreBlob(rows, column, id);
        return;
    }
    case FbColumnKind::Null: return;
    // Numbers and dates are cached as raw bytes, 8 for an INT64; Kind and Scale of the column tell
    // how to read them.
    default: rows.SetFixed(column, data, static_cast<size_t>(var.sqllen));
    }
}

void FbResultFetcher::StoreBlob(FbRowCache& rows, int column, const ISC_QUAD& id)
{
    ISC_STATUS_ARRAY status{};
    BlobHandle blob;
    // The call takes a non-const pointer to the id, hence the copy.
    ISC_QUAD blobId = id;
    isc_open_blob2(status, m_database.Handle(), m_transaction.Handle(), &blob.handle, &blobId, 0, nullptr);
    CheckStatus(status);
    // One member buffer serves all blobs, so its memory can be reused from row to row.
    m_blob.clear();
    char segment[32768];
    for (;;) {
        unsigned short length = 0;
        const ISC_STATUS result = isc_get_segment(status, &blob.handle, &length, sizeof segment, segment);
        if (result == isc_segstr_eof)
            break;
        // isc_segment is no failure: the segment was longer than the buffer and its rest comes
        // with the next call. A 40000-byte segment arrives as 32768 and then 7232 bytes.
        if (result != 0 && result != isc_segment)
            ThrowStatus(status);
        m_blob.append(segment, length);
    }
    // A blob without data is stored as an empty text, distinct from NULL.
    rows.SetText(column, m_blob.data(), m_blob.size());
}

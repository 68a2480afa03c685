/*
 * Keeps one transaction handle in step with the server, where 0 means that no transaction is
 * active. The object registers with its database on construction and leaves it on destruction,
 * unless ForgetDatabase has said that the database is gone first. The calls that end a transaction
 * do nothing when none is active, while a second start throws.
 */
#include "FbTransaction.h"

#include "FbDatabase.h"
#include "FbStatus.h"

#include <ibase.h>

namespace {

const char kTpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version,
                     isc_tpb_nowait};

} // namespace

FbTransaction::FbTransaction(FbDatabase& database) : m_database(database)
{
    m_database.AddTransaction(this);
}

FbTransaction::~FbTransaction()
{
    if (m_databaseAlive)
        m_database.RemoveTransaction(this);
    if (m_handle == 0)
        return;
    ISC_STATUS_ARRAY status{};
    isc_rollback_transaction(status, &m_handle);
    m_handle = 0;
}

void FbTransaction::EndBeforeDisconnect()
{
    if (m_handle == 0)
        return;
    ISC_STATUS_ARRAY status{};
    isc_commit_transaction(status, &m_handle);
    if (StatusFailed(status)) {
        ISC_STATUS_ARRAY ignored{};
        // A failed commit leaves the handle set, so the transaction can still be rolled back.
        isc_rollback_transaction(ignored, &m_handle);
    }
    m_handle = 0;
}

void FbTransaction::ForgetDatabase()
{
    m_databaseAlive = false;
}

void FbTransaction::StartTransaction()
{
    if (InTransaction())
        throw EDatabaseError("Transaction is active");
    if (!m_database.Connected())
        throw EDatabaseError("Database not assigned or not connected");
    ISC_STATUS_ARRAY status{};
    // The local handle reaches m_handle after the check, so a failed start leaves InTransaction
    // false.
    isc_tr_handle handle = 0;
    isc_start_transaction(status, &handle, 1, m_database.Handle(), static_cast<unsigned short>(sizeof kTpb),
                          kTpb);
    CheckStatus(status);
    m_handle = handle;
}

void FbTransaction::Commit()
{
    if (!InTransaction())
        return;
    ISC_STATUS_ARRAY status{};
    isc_commit_transaction(status, &m_handle);
    // On failure this throws before the handle is cleared: the transaction stays active and the
    // caller can still roll it back.
    CheckStatus(status);
    m_handle = 0;
}

void FbTransaction::CommitRetaining()
{
    if (!InTransaction())
        return;
    ISC_STATUS_ARRAY status{};
    // Makes the changes permanent but keeps the transaction and its handle, so InTransaction stays
    // true.
    isc_commit_retaining(status, &m_handle);
    CheckStatus(status);
}

void FbTransaction::Rollback()
{
    if (!InTransaction())
        return;
    ISC_STATUS_ARRAY status{};
    isc_rollback_transaction(status, &m_handle);
    if (StatusFailed(status)) {
        // The transaction is gone with its attachment; nothing is left to roll back.
        m_handle = 0;
        // Thrown after the handle is cleared, so unlike a failed Commit this leaves InTransaction
        // false.
        ThrowStatus(status);
    }
    m_handle = 0;
}

void FbTransaction::Reset()
{
    m_handle = 0;
}

bool FbTransaction::InTransaction() const
{
    return m_handle != 0;
}

FbDatabase& FbTransaction::Database() const
{
    return m_database;
}

uint32_t* FbTransaction::Handle()
{
    return &m_handle;
}

#pragma once

#include <cstdint>

class FbDatabase;

// The one transaction of the program: read_committed, rec_version, nowait (read-write).
class FbTransaction {
public:
    explicit FbTransaction(FbDatabase& database);
    ~FbTransaction();  // rolls back an active transaction, never throws
    FbTransaction(const FbTransaction&) = delete;
    FbTransaction& operator=(const FbTransaction&) = delete;

    void StartTransaction();
    void Commit();
    void CommitRetaining();
    void Rollback();
    // Forgets the handle without talking to the server (after the attachment was lost).
    void Reset();
    bool InTransaction() const;

    FbDatabase& Database() const;
    uint32_t* Handle();

    // For FbDatabase: ends the transaction before the attachment goes (commit, else rollback,
    // never throws), and learns that the database object itself is gone.
    void EndBeforeDisconnect();
    void ForgetDatabase();

private:
    FbDatabase& m_database;
    bool m_databaseAlive = true;
    uint32_t m_handle = 0;
};

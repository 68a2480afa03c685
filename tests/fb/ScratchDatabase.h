#pragma once

#include "fb/FbDatabase.h"
#include "fb/FbQuery.h"
#include "fb/FbTransaction.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// The local test server and its SYSDBA password (FB_SYSDBA_PASSWORD overrides the default).
std::string TestServerPassword();

// An empty WIN1251 database on the local server in a fresh temporary folder that the
// server's own user can write; dropped with its folder when destroyed.
class ScratchDatabase {
public:
    ScratchDatabase();
    ~ScratchDatabase();
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    const std::string& Folder() const { return m_folder; }
    // "127.0.0.1:/tmp/.../scratch.fdb"
    std::string ConnectionName() const;
    // Sets name and credentials of an attachment to this database.
    void Configure(FbDatabase& database) const;

private:
    std::string m_folder;
    std::string m_path;
};

// A test suite over one scratch database; each test gets an open attachment and transaction.
class FbDatabaseTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Runs DDL or DML and commits it.
    void Exec(const std::string& sql);
    // Opens a query over the attachment; the caller binds parameters first when it passes none.
    std::unique_ptr<FbQuery> Query(const std::string& sql);
    std::unique_ptr<FbQuery> Open(const std::string& sql);

    static ScratchDatabase* Scratch;
    std::unique_ptr<FbDatabase> Database;
    std::unique_ptr<FbTransaction> Transaction;
};

/*
 * Creates a temporary Firebird database for a test suite and gives each test a connection with a
 * started transaction. ScratchDatabase owns the folder and the database file from construction to
 * destruction. FbDatabaseTest shares one such object among the tests of a suite, so tables a test
 * creates and commits remain for the later ones.
 */
#include "ScratchDatabase.h"

#include "fb/FbError.h"

#include <ibase.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>

std::string TestServerPassword()
{
    const char* password = std::getenv("FB_SYSDBA_PASSWORD");
    return password != nullptr && *password != '\0' ? password : "quillbone";
}

ScratchDatabase::ScratchDatabase()
{
    // A writable array, because mkdtemp replaces the X characters in place.
    char folder[] = "/tmp/kredora-fb-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        throw std::runtime_error("cannot create a temporary folder");
    m_folder = folder;
    chmod(folder, 0777);  // the server runs as its own user
    m_path = m_folder + "/scratch.fdb";

    const std::string sql = "CREATE DATABASE '" + ConnectionName() + "' USER 'SYSDBA' PASSWORD '" +
                            TestServerPassword() + "' DEFAULT CHARACTER SET WIN1251";
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    // Creating a database needs no earlier attachment: both handles start at zero and db is filled
    // in. Length 0 means the text ends at its null character, and 3 is the SQL dialect.
    isc_dsql_execute_immediate(status, &db, &tr, 0, sql.c_str(), 3, nullptr);
    if (status[0] == 1 && status[1] != 0) {
        // The destructor does not run when the constructor throws, so the folder has to be removed
        // here.
        std::filesystem::remove_all(m_folder);
        throw std::runtime_error("cannot create the scratch database");
    }
    isc_detach_database(status, &db);
}

ScratchDatabase::~ScratchDatabase()
{
    FbDatabase database;
    // Dropping needs an attachment, so the destructor opens its own. If that fails, the folder is
    // still removed below.
    Configure(database);
    try {
        database.Open();
        ISC_STATUS_ARRAY status{};
        isc_drop_database(status, database.Handle());
    } catch (const EDatabaseError&) {
    }
    std::error_code ignored;
    // The overload with an error code does not throw, which matters in a destructor.
    std::filesystem::remove_all(m_folder, ignored);
}

std::string ScratchDatabase::ConnectionName() const
{
    return "127.0.0.1:" + m_path;
}

void ScratchDatabase::Configure(FbDatabase& database) const
{
    database.SetDatabaseName(ConnectionName());
    database.SetCredentials("SYSDBA", TestServerPassword());
}

ScratchDatabase* FbDatabaseTest::Scratch = nullptr;

void FbDatabaseTest::SetUpTestSuite()
{
    Scratch = new ScratchDatabase();
}

void FbDatabaseTest::TearDownTestSuite()
{
    delete Scratch;
    Scratch = nullptr;
}

void FbDatabaseTest::SetUp()
{
    Database = std::make_unique<FbDatabase>();
    Scratch->Configure(*Database);
    Database->Open();
    Transaction = std::make_unique<FbTransaction>(*Database);
    Transaction->StartTransaction();
}

void FbDatabaseTest::TearDown()
{
    // The transaction was built on the database connection, so it has to go first.
    Transaction.reset();
    Database.reset();
}

void FbDatabaseTest::Exec(const std::string& sql)
{
    FbQuery query(*Database, *Transaction);
    // Sends the text as written, so colons in procedure bodies are not taken for parameters.
    query.SetParamCheck(false);
    query.SetSQL(sql);
    query.ExecSQL();
    // Makes the change permanent but keeps the transaction open for the test's next statements.
    Transaction->CommitRetaining();
}

// Sets the text without opening, so the caller can fill parameters first. The query uses the
// fixture's connection and must not outlive the test.
std::unique_ptr<FbQuery> FbDatabaseTest::Query(const std::string& sql)
{
    auto query = std::make_unique<FbQuery>(*Database, *Transaction);
    query->SetSQL(sql);
    return query;
}

std::unique_ptr<FbQuery> FbDatabaseTest::Open(const std::string& sql)
{
    auto query = Query(sql);
    query->Open();
    return query;
}

/*
 * The function-local static is built on the first call and lives until the process ends.
 */
#include "DemoDatabase.h"

const TestDatabase& DemoDatabase()
{
    static std::unique_ptr<TestDatabase> database = TestDatabase::Create(true);
    return *database;
}

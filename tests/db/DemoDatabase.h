// The demo database shared by the read-only suites of this folder, built once per process.
#pragma once

#include "TestDatabase.h"

const TestDatabase& DemoDatabase();

// The demo data's period: September to December 2026.
inline constexpr const char* kDemoStart = "2026-09-01";
inline constexpr const char* kDemoEnd = "2026-12-31";

#pragma once

#include "FbError.h"

#include <ibase.h>

#include <string>

// The client library's status vector as an error: the server's message lines joined with
// a line feed, the SQL code and the first error code.
std::string StatusText(const ISC_STATUS* status);
[[noreturn]] void ThrowStatus(const ISC_STATUS* status);

inline bool StatusFailed(const ISC_STATUS* status)
{
    return status[0] == 1 && status[1] != 0;
}

inline void CheckStatus(const ISC_STATUS* status)
{
    if (StatusFailed(status))
        ThrowStatus(status);
}

#pragma once

#include "Exception.h"

// An error of the registry store: a refused write ("Failed to set data for '%s'") or a value
// read as a type it does not have ("Invalid data type for '%s'").
class ERegistryException : public Exception {
public:
    using Exception::Exception;
};

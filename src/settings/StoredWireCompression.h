#pragma once

#include "platform/WireCompression.h"

// The value "WireCompression" of the tool's Options key: "auto" (also when missing or when the
// key cannot be opened), "on" or "off". Another text raises a registry error that names the value
// and what it may be; a value that is not a string raises "Invalid data type for '%s'".
TWireCompression ReadStoredWireCompression();

#pragma once

#include "platform/Exception.h"

#include <cstdint>

// The checks every line record makes before it builds its line.
#define CHECK_DOCUMENT_TYPE(code) KREDORA_ASSERT((code) != 0, "Unknown document type!")
#define CHECK_PAYMENT_TIME(code) KREDORA_ASSERT((code) != 0, "Unknown document payment time!")
#define CHECK_PAYMENT_TYPE(code) KREDORA_ASSERT((code) != 0, "Unknown document payment type!")

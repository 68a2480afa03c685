#pragma once

#include <optional>

// How the open connection travels, as the server tells it (RDB$GET_CONTEXT('SYSTEM',
// 'WIRE_COMPRESSED') and 'WIRE_ENCRYPTED'). Each is empty when the server does not say: an
// embedded attachment, a server that does not know the variable, no connection.
struct TConnectionWire {
    std::optional<bool> Compressed;
    std::optional<bool> Encrypted;
};

// Never throws.
TConnectionWire QueryConnectionWire();

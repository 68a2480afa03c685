#pragma once

#include <optional>
#include <string>
#include <string_view>

// Whether a connection asks the database server to compress what goes over the wire.
// Auto asks unless the server is this computer, where compressing only costs time.
enum class TWireCompression { Auto, On, Off };

// "auto", "on" or "off" in any letter case; nothing for another text.
std::optional<TWireCompression> ParseWireCompression(std::string_view text);
// "auto", "on" or "off".
const char* WireCompressionName(TWireCompression mode);

// The host of a connection names this computer: empty, "localhost" or a loopback address
// (127.0.0.0/8, ::1, an IPv4-mapped 127 address), each with or without a port ("host/3051",
// "[::1]/3051", "host:3051") and surrounding blanks.
bool IsThisComputerHost(const std::string& host);

// Whether a connection to `host` asks for compression.
bool AsksForWireCompression(TWireCompression mode, const std::string& host);

/*
 * Decides whether a connection asks for wire compression, and converts the mode to and from its
 * text. On and Off settle the question alone; Auto depends on the host, which is trimmed, stripped
 * of port and brackets, lowercased and then tested as a name or a loopback address. No name is
 * resolved, so a host name other than "localhost" counts as remote even if it leads here.
 */
#include "WireCompression.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>

namespace {

std::string Lowercase(std::string_view text)
{
    // The copy also gives inet_pton the null-terminated string it needs, which a string_view does
    // not promise.
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower;
}

std::string_view Trimmed(std::string_view text)
{
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!text.empty() && blank(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && blank(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

// The address part of a host as the client library takes it: "[v6]/port", "host/port",
// "host:port" or a bare IPv6 address (more than one colon).
std::string_view AddressOf(std::string_view host)
{
    if (!host.empty() && host.front() == '[') {
        // "[::1]/3051" has its bracket at 4, so three characters from index 1 give "::1". Without
        // a closing bracket the host stays whole and fails the address tests.
        const size_t close = host.find(']');
        return close == std::string_view::npos ? host : host.substr(1, close - 1);
    }
    if (const size_t slash = host.find('/'); slash != std::string_view::npos)
        return host.substr(0, slash);
    if (std::count(host.begin(), host.end(), ':') == 1)
        return host.substr(0, host.find(':'));
    return host;
}

bool IsLoopbackAddress(const std::string& address)
{
    in_addr v4{};
    if (inet_pton(AF_INET, address.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, address.c_str(), &v6) == 1) {
        if (IN6_IS_ADDR_LOOPBACK(&v6))
            return true;
        return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
    }
    return false;
}

} // namespace

std::optional<TWireCompression> ParseWireCompression(std::string_view text)
{
    const std::string lower = Lowercase(text);
    if (lower == "auto")
        return TWireCompression::Auto;
    if (lower == "on")
        return TWireCompression::On;
    if (lower == "off")
        return TWireCompression::Off;
    return std::nullopt;
}

const char* WireCompressionName(TWireCompression mode)
{
    switch (mode) {
    case TWireCompression::On: return "on";
    case TWireCompression::Off: return "off";
    case TWireCompression::Auto: break;
    }
    return "auto";
}

bool IsThisComputerHost(const std::string& host)
{
    std::string address = Lowercase(AddressOf(Trimmed(host)));
    // A fully qualified name may end in a dot: "localhost." must match "localhost".
    if (!address.empty() && address.back() == '.')
        address.pop_back();
    return address.empty() || address == "localhost" || IsLoopbackAddress(address);
}

bool AsksForWireCompression(TWireCompression mode, const std::string& host)
{
    switch (mode) {
    case TWireCompression::On: return true;
    case TWireCompression::Off: return false;
    case TWireCompression::Auto: break;
    }
    return !IsThisComputerHost(host);
}

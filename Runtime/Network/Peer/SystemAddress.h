#pragma once
// SystemAddress: a peer's IPv4 address and UDP port; PeerGUID: the 64-bit identity every peer
// draws at start-up. Both travel in bit streams in fixed forms (see Write).
#include <cstdint>
#include "Runtime/Utilities/EngineString.h"

class BitStream;

struct SystemAddress
{
    // The IPv4 address as it lies in a socket address (network byte order); 0xFFFFFFFF with
    // port 0xFFFF is the unassigned address.
    uint32_t binaryAddress = 0xFFFFFFFFu;
    uint16_t port = 0xFFFFu;

    SystemAddress() = default;
    SystemAddress(uint32_t networkOrderAddress, uint16_t hostOrderPort) : binaryAddress(networkOrderAddress), port(hostOrderPort) {}
    // From dotted text; an unparsable text gives address 0 (not set) and the port.
    SystemAddress(const char* dottedText, uint16_t hostOrderPort);

    // Sets the address part from dotted text, and the port too when a colon and a port follow;
    // false (unchanged) when the text is neither.
    bool SetBinaryAddress(const char* dottedText);
    // The IPv4 part in host byte order (for range comparisons).
    uint32_t GetHostOrderAddress() const;
    // "a.b.c.d" with ":port" when withPort.
    EngineString ToString(bool withPort = true) const;
    bool IsUnassigned() const { return binaryAddress == 0xFFFFFFFFu && port == 0xFFFFu; }

    // The wire form: the 32 stored address bits, every bit inverted, then the 16-bit port.
    void Write(BitStream& stream) const;
    // False (unchanged) when fewer than 48 bits remain.
    bool Read(BitStream& stream);

    bool operator==(const SystemAddress& o) const { return binaryAddress == o.binaryAddress && port == o.port; }
    bool operator!=(const SystemAddress& o) const { return !(*this == o); }
    bool operator<(const SystemAddress& o) const
    {
        return binaryAddress != o.binaryAddress ? binaryAddress < o.binaryAddress : port < o.port;
    }
};

extern const SystemAddress kUnassignedSystemAddress;

struct PeerGUID
{
    uint64_t g = ~uint64_t(0);

    PeerGUID() = default;
    explicit PeerGUID(uint64_t value) : g(value) {}
    // The decimal text of the 64-bit value.
    EngineString ToString() const;
    // Parses the decimal text; false (unchanged) on anything else.
    bool FromString(const char* text);
    bool IsUnassigned() const { return g == ~uint64_t(0); }

    void Write(BitStream& stream) const;
    bool Read(BitStream& stream);

    bool operator==(const PeerGUID& o) const { return g == o.g; }
    bool operator!=(const PeerGUID& o) const { return g != o.g; }
};

extern const PeerGUID kUnassignedPeerGUID;

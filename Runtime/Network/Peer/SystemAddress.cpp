#include "Runtime/Network/Peer/SystemAddress.h"
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "Runtime/Network/Peer/BitStream.h"

const SystemAddress kUnassignedSystemAddress;
const PeerGUID kUnassignedPeerGUID;

SystemAddress::SystemAddress(const char* dottedText, uint16_t hostOrderPort) : binaryAddress(0), port(hostOrderPort)
{
    SetBinaryAddress(dottedText);
}

bool SystemAddress::SetBinaryAddress(const char* dottedText)
{
    if (dottedText == nullptr)
        return false;
    // "a.b.c.d" or "a.b.c.d:port".
    char address[INET_ADDRSTRLEN];
    const char* colon = std::strchr(dottedText, ':');
    const size_t length = colon != nullptr ? size_t(colon - dottedText) : std::strlen(dottedText);
    if (length >= sizeof(address))
        return false;
    std::memcpy(address, dottedText, length);
    address[length] = '\0';
    unsigned long newPort = port;
    if (colon != nullptr)
    {
        char* end = nullptr;
        errno = 0;
        newPort = std::strtoul(colon + 1, &end, 10);
        if (colon[1] == '\0' || *end != '\0' || errno != 0 || newPort > 0xFFFF || colon[1] == '-' || colon[1] == '+')
            return false;
    }
    in_addr parsed;
    if (inet_pton(AF_INET, address, &parsed) != 1)
        return false;
    binaryAddress = parsed.s_addr;
    port = uint16_t(newPort);
    return true;
}

uint32_t SystemAddress::GetHostOrderAddress() const { return ntohl(binaryAddress); }

EngineString SystemAddress::ToString(bool withPort) const
{
    const uint32_t host = GetHostOrderAddress();
    char buffer[32];
    if (withPort)
        std::snprintf(buffer, sizeof(buffer), "%u.%u.%u.%u:%u", host >> 24, (host >> 16) & 255, (host >> 8) & 255,
                      host & 255, unsigned(port));
    else
        std::snprintf(buffer, sizeof(buffer), "%u.%u.%u.%u", host >> 24, (host >> 16) & 255, (host >> 8) & 255, host & 255);
    return buffer;
}

void SystemAddress::Write(BitStream& stream) const
{
    const uint32_t inverted = ~binaryAddress;
    stream.WriteBytes(&inverted, 4);
    stream.WriteUInt16(port);
}

bool SystemAddress::Read(BitStream& stream)
{
    if (stream.GetNumberOfUnreadBits() < 48)
        return false;
    uint32_t inverted = 0;
    stream.ReadBytes(&inverted, 4);
    stream.ReadUInt16(port);
    binaryAddress = ~inverted;
    return true;
}

EngineString PeerGUID::ToString() const
{
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%llu", static_cast<unsigned long long>(g));
    return buffer;
}

bool PeerGUID::FromString(const char* text)
{
    if (text == nullptr || *text < '0' || *text > '9')
        return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0')
        return false;
    g = value;
    return true;
}

void PeerGUID::Write(BitStream& stream) const { stream.WriteUInt64(g); }

bool PeerGUID::Read(BitStream& stream) { return stream.ReadUInt64(g); }

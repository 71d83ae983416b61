/*
 * Answers address questions for the networking code: which IPv4 addresses this machine has,
 * whether one of them is public, which one outgoing traffic would use, and what a host name
 * resolves to. Addresses are handed around as dotted text, except in the private-range test, which
 * works on a number. Name lookups ask DNS directly, and ResolveAddress falls back to the system
 * resolver when that fails. Small helpers at the end convert time stamps and broadcast messages.
 */
#include "Runtime/Network/NetworkUtility.h"
#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <resolv.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Any routable address: GetLocalIP only asks which local address would be used towards it.
Mutex s_LocalIPProbeLock;
// Read and replaced only under the lock above, because assigning the string while GetLocalIP
// parses it would be a race.
EngineString s_LocalIPProbeAddress = "8.8.8.8";
// CNAME chains longer than this are taken for loops.
constexpr int kNetworkUtilityMaxCNAMEDepth = 8;
}

// Fills fixed-size slots from the front and returns how many are used; the slots after them stay
// zeroed. A failed interface query gives 0.
int GetIPAddresses(char addresses[kIPAddressBlockBytes])
{
    std::memset(addresses, 0, kIPAddressBlockBytes);
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
    {
        LogPrintf("GetIpAddrTable failed with error %d\n", errno);
        LogPrintf("Error: %s", std::strerror(errno));
        return 0;
    }
    int count = 0;
    for (ifaddrs* entry = list; entry != nullptr && count < kMaxIPAddresses; entry = entry->ifa_next)
    {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        char* slot = addresses + count * kIPAddressEntryBytes;
        const in_addr address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr;
        if (inet_ntop(AF_INET, &address, slot, kIPAddressEntryBytes) == nullptr)
            continue;
        if (std::strcmp(slot, "127.0.0.1") == 0)
        {
            std::memset(slot, 0, kIPAddressEntryBytes);
            continue;
        }
        ++count;
    }
    freeifaddrs(list);
    return count;
}

bool IsPrivateAddress(uint32_t a)
{
    const auto strictlyInside = [a](uint32_t low, uint32_t high) { return a > low && a < high; };
    return a == 0x7F000001u || strictlyInside(0x0A000000u, 0x0AFFFFFFu) || strictlyInside(0xA9FE0000u, 0xA9FEFFFFu) ||
           strictlyInside(0xAC100000u, 0xAC1FFFFFu) || strictlyInside(0xC0A80000u, 0xC0A8FFFFu);
}

bool HavePublicAddress(const char addresses[kIPAddressBlockBytes], int count)
{
    if (count > kMaxIPAddresses)
        count = kMaxIPAddresses;
    for (int i = 0; i < count; ++i)
    {
        // One byte longer than a slot and zeroed, so the text is terminated even when the slot is
        // filled to its last byte.
        char text[kIPAddressEntryBytes + 1] = {};
        std::memcpy(text, addresses + i * kIPAddressEntryBytes, kIPAddressEntryBytes);
        in_addr parsed;
        if (inet_pton(AF_INET, text, &parsed) == 1 && !IsPrivateAddress(ntohl(parsed.s_addr)))
            return true;
    }
    return false;
}

bool HavePublicAddress()
{
    char addresses[kIPAddressBlockBytes];
    const int count = GetIPAddresses(addresses);
    return HavePublicAddress(addresses, count);
}

void SetLocalIPProbeAddress(const char* dottedAddress)
{
    Mutex::AutoLock lock(s_LocalIPProbeLock);
    s_LocalIPProbeAddress = dottedAddress != nullptr ? dottedAddress : "";
}

EngineString GetLocalIP()
{
    // This text is also what the caller gets when a step below fails.
    EngineString result = "0.0.0.0";
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0)
    {
        LogPrintf("GetLocalIP: Error setting socket, %d", errno);
        return result;
    }
    sockaddr_in target = {};
    target.sin_family = AF_INET;
    target.sin_port = htons(80);
    {
        Mutex::AutoLock lock(s_LocalIPProbeLock);
        inet_pton(AF_INET, s_LocalIPProbeAddress.c_str(), &target.sin_addr);
    }
    sockaddr_in local = {};
    socklen_t length = sizeof(local);
    char text[INET_ADDRSTRLEN];
    // Connecting a datagram socket sends no packet; it makes the system choose a route and a local
    // address, which getsockname then reads back.
    if (connect(s, reinterpret_cast<sockaddr*>(&target), sizeof(target)) != 0)
        LogPrintf("GetLocalIP: Error during connect, %d ", errno);
    else if (getsockname(s, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        LogPrintf("GetLocalIP: Error using getsockname, %d ", errno);
    else if (inet_ntop(AF_INET, &local.sin_addr, text, sizeof(text)) != nullptr)
        result = text;
    close(s);
    return result;
}

EngineString GetHostName()
{
    // The call is given 128 of the 129 zeroed bytes, so a terminator remains even if a long name
    // is cut off.
    char name[129] = {};
    if (gethostname(name, 128) != 0)
    {
        LogPrintf("Failed to get host name - returning IP\n");
        return GetLocalIP();
    }
    return name;
}

namespace
{
// Looks only at the first answer record. An alias starts a new query for its target one level
// deeper: depths 0 to 7 may follow one, and an alias met at depth 8 fails, so at most nine queries
// are made. The output is written only on success.
bool NetworkUtilityLookup(const char* name, EngineString& dottedAddress, int depth)
{
    unsigned char answer[NS_PACKETSZ * 4];
    const int length = res_query(name, ns_c_in, ns_t_a, answer, sizeof(answer));
    ns_msg message;
    ns_rr record;
    if (length < 0 || ns_initparse(answer, length, &message) != 0 || ns_msg_count(message, ns_s_an) == 0 ||
        ns_parserr(&message, ns_s_an, 0, &record) != 0)
    {
        // The resolver sets h_errno only for a failed query; an empty or unparsable answer is
        // logged as -1.
        LogPrintf("DNSLookup: Error looking up %s (%d)\n", name, length < 0 ? h_errno : -1);
        return false;
    }
    if (ns_rr_type(record) == ns_t_cname)
    {
        char target[NS_MAXDNAME];
        if (depth >= kNetworkUtilityMaxCNAMEDepth ||
            ns_name_uncompress(ns_msg_base(message), ns_msg_end(message), ns_rr_rdata(record), target, sizeof(target)) < 0)
        {
            LogPrintf("DNSLookup: Error looking up %s (%d)\n", name, -1);
            return false;
        }
        return NetworkUtilityLookup(target, dottedAddress, depth + 1);
    }
    char text[INET_ADDRSTRLEN];
    // The length is checked before inet_ntop, which reads exactly four bytes for an IPv4 address.
    if (ns_rr_type(record) != ns_t_a || ns_rr_rdlen(record) != 4 ||
        inet_ntop(AF_INET, ns_rr_rdata(record), text, sizeof(text)) == nullptr)
    {
        LogPrintf("DNSLookup: Error looking up %s (%d)\n", name, -1);
        return false;
    }
    dottedAddress = text;
    return true;
}
}

bool DNSLookup(const char* name, EngineString& dottedAddress)
{
    if (name == nullptr || *name == '\0')
        return false;
    return NetworkUtilityLookup(name, dottedAddress, 0);
}

void ResolveAddress(SystemAddress& address, const char* defaultHost, const char*, const char* errorMessage)
{
    // An address that is already set is kept, so repeated calls on a resolved address cost no
    // lookup.
    if (address.binaryAddress != 0)
        return;
    EngineString dotted;
    if (!DNSLookup(defaultHost, dotted))
    {
        // The system resolver as the second way (host files, other sources).
        addrinfo hints = {};
        hints.ai_family = AF_INET;
        addrinfo* found = nullptr;
        char text[INET_ADDRSTRLEN];
        // The AF_INET hint is what makes the cast to sockaddr_in valid. Only the first result is
        // used, and the list is freed below even when its conversion to text fails.
        if (defaultHost != nullptr && getaddrinfo(defaultHost, nullptr, &hints, &found) == 0 && found != nullptr &&
            inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr, text, sizeof(text)) != nullptr)
            dotted = text;
        if (found != nullptr)
            freeaddrinfo(found);
    }
    if (dotted.empty() || !address.SetBinaryAddress(dotted.c_str()))
    {
        ErrorString(errorMessage);
        return;
    }
}

// Milliseconds in, seconds out: 1500 gives 1.5.
double TimestampToSeconds(uint64_t timestampMs) { return double(timestampMs) / 1000.0; }

void SendMessageToEveryoneWithInt(const MessageIdentifier& message, int value)
{
    MessageData data;
    data.SetInt(value);
    SendMessageToEveryone(message, data);
}

void SendMessageToEveryoneNoData(const MessageIdentifier& message)
{
    MessageData data;
    SendMessageToEveryone(message, data);
}

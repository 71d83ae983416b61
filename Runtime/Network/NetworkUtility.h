#pragma once
// Network utility: the machine's IPv4 addresses, the public-address test, the local address of
// outgoing traffic, the host name, DNS lookups and the resolution of service host names, time
// stamps, and the engine messages that go to every game object. Printed messages go to the log
// output (LogPrintf). Any thread unless noted.
#include <cstdint>
#include "Runtime/Network/Peer/SystemAddress.h"
#include "Runtime/Utilities/EngineString.h"

class MessageIdentifier;

enum { kIPAddressEntryBytes = 16, kMaxIPAddresses = 10, kIPAddressBlockBytes = kIPAddressEntryBytes * kMaxIPAddresses };

// Fills the 160-byte block with up to 10 dotted IPv4 addresses of the machine's interfaces, in
// interface order, 127.0.0.1 left out; returns the count.
int GetIPAddresses(char addresses[kIPAddressBlockBytes]);
// The verdict over a list as GetIPAddresses fills it: false for none; otherwise true when one of
// the addresses is public (outside the private ranges and not 127.0.0.1).
bool HavePublicAddress(const char addresses[kIPAddressBlockBytes], int count);
bool HavePublicAddress();
// True for 127.0.0.1 and for addresses strictly inside 10/8, 169.254/16, 172.16/12 and 192.168/16.
bool IsPrivateAddress(uint32_t hostOrderAddress);

// The local address the system would send from towards the probe address (a UDP connect, which
// sends nothing); "0.0.0.0" when it cannot tell. The probe address is a setting.
EngineString GetLocalIP();
void SetLocalIPProbeAddress(const char* dottedAddress);
EngineString GetHostName();

// The dotted IPv4 address of the name's first A record, following CNAME records; false (and a
// printed line) when the lookup fails.
bool DNSLookup(const char* name, EngineString& dottedAddress);
// When the address part is 0, resolves defaultHost into it; logs errorMessage (an error) and
// leaves the address unchanged when that fails.
void ResolveAddress(SystemAddress& address, const char* defaultHost, const char* alternativeHost, const char* errorMessage);

double TimestampToSeconds(uint64_t timestampMs);

void SendMessageToEveryoneWithInt(const MessageIdentifier& message, int value);
void SendMessageToEveryoneNoData(const MessageIdentifier& message);

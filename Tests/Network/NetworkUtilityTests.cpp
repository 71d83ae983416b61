/*
 * Checks how addresses are classified, listed and resolved, and how a ping behaves when its ICMP
 * layer works or fails. Cases that need a controlled network run in a forked child, which reports
 * through its exit status, so the test process keeps its own network and environment. The ping
 * cases swap the ICMP functions through a global setting and must put it back. Cases the machine
 * does not permit are skipped, not failed.
 */
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/Network/PingRecord.h"
#include "Runtime/Threads/Thread.h"
#include "Tests/Utilities/LogCapture.h"
#include "Tests/Utilities/TempDirectory.h"

namespace NetworkUtilityTests
{
// Builds the block as fixed-size entries: the second address starts at kIPAddressEntryBytes.
// Zeroing first and copying one byte less than an entry keeps each string terminated. The caller
// must not pass more addresses than the block has entries.
void FillList(char block[kIPAddressBlockBytes], std::initializer_list<const char*> addresses)
{
    std::memset(block, 0, kIPAddressBlockBytes);
    int i = 0;
    for (const char* address : addresses)
        std::strncpy(block + kIPAddressEntryBytes * i++, address, kIPAddressEntryBytes - 1);
}

TEST(NetworkUtility, HavePublicAddressOnGivenLists)
{
    char block[kIPAddressBlockBytes];
    FillList(block, {"192.168.1.5", "10.0.0.1"});
    EXPECT_FALSE(HavePublicAddress(block, 2));
    FillList(block, {"10.0.0.1", "81.2.3.4"});
    EXPECT_TRUE(HavePublicAddress(block, 2));
    FillList(block, {"81.2.3.4", "10.0.0.1"});
    EXPECT_TRUE(HavePublicAddress(block, 2));
    EXPECT_FALSE(HavePublicAddress(block, 0));

    // The ranges' bounds are excluded.
    const struct
    {
        const char* address;
        bool isPrivate;
    } cases[] = {{"172.16.0.0", false}, {"172.16.0.1", true}, {"172.31.255.255", false}, {"10.0.0.0", false},
                 {"10.255.255.254", true}, {"169.254.3.4", true}, {"192.168.0.0", false}, {"127.0.0.1", true},
                 {"127.0.0.2", false}, {"8.8.8.8", false}};
    for (const auto& c : cases)
    {
        in_addr parsed;
        ASSERT_EQ(inet_pton(AF_INET, c.address, &parsed), 1);
        EXPECT_EQ(IsPrivateAddress(ntohl(parsed.s_addr)), c.isPrivate) << c.address;
    }
}

TEST(NetworkUtility, ANamespaceWithOnlyLoopbackHasNoAddresses)
{
    // Leaving the network namespace affects the calling process, so a child does it and the other
    // tests keep their network.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // Needs privileges that many machines withhold. 100 and 101 mark a failed setup, so that
        // the parent can tell it from the 1 of a wrong result.
        if (unshare(CLONE_NEWNET) != 0)
            _exit(100);
        if (std::system("ip link set lo up") != 0)
            _exit(101);
        char block[kIPAddressBlockBytes];
        const int count = GetIPAddresses(block);
        // _exit skips the exit handlers and buffered output copied from the parent. The block was
        // never initialised here, so a zero first byte means GetIPAddresses cleared it even with
        // nothing to list.
        _exit(count == 0 && !HavePublicAddress() && block[0] == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit status to read, so a crash fails here.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 100 || WEXITSTATUS(status) == 101)
        GTEST_SKIP() << "no network namespace can be made here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(NetworkUtility, LocalIPAndHostName)
{
    // The probe address decides which local address is found; loopback makes the answer the same
    // on every machine. It outlasts the call, so it is moved off loopback afterwards.
    SetLocalIPProbeAddress("127.0.0.1");
    EXPECT_STREQ(GetLocalIP().c_str(), "127.0.0.1");
    SetLocalIPProbeAddress("8.8.8.8");
    // gethostname need not terminate a name it cuts short; the zeroed last byte, left out of the
    // size, does.
    char name[256] = {};
    gethostname(name, sizeof(name) - 1);
    EXPECT_STREQ(GetHostName().c_str(), name);
    EXPECT_DOUBLE_EQ(TimestampToSeconds(1500), 1.5);
}

// The child of DNSLookupFollowsCNAMEs, which runs it inside the DNS wrapper (disabled, so that
// a plain run of the suite leaves it out): lookups answer from the wrapper's host file, nothing
// leaves the machine.
TEST(NetworkUtility, DISABLED_LookupsInsideTheDNSWrapper)
{
    // Without the wrapper these names would go to the real resolver, so a run by hand stops here.
    ASSERT_NE(std::getenv("RESOLV_WRAPPER_HOSTS"), nullptr) << "run by DNSLookupFollowsCNAMEs";
    EngineString address;
    ASSERT_TRUE(DNSLookup("facilitator.test", address));
    EXPECT_STREQ(address.c_str(), "10.9.8.7");
    ASSERT_TRUE(DNSLookup("alias.test", address));
    EXPECT_STREQ(address.c_str(), "10.9.8.7");
    LogCapture log;
    EXPECT_FALSE(DNSLookup("missing.test", address));
    EXPECT_TRUE(log.Contains("DNSLookup: Error looking up missing.test"));

    SystemAddress resolved(0u, 50005);
    ResolveAddress(resolved, "alias.test", nullptr, "cannot resolve");
    EXPECT_STREQ(resolved.ToString().c_str(), "10.9.8.7:50005");
    // Only a zero address is filled in, as above where port 50005 was kept; one that is already
    // set stays, though the name resolves.
    SystemAddress kept("1.2.3.4", 7);
    ResolveAddress(kept, "alias.test", nullptr, "cannot resolve");
    EXPECT_STREQ(kept.ToString().c_str(), "1.2.3.4:7");
    SystemAddress unresolved(0u, 9);
    ResolveAddress(unresolved, "missing.test", nullptr, "cannot resolve");
    EXPECT_EQ(unresolved.binaryAddress, 0u);
    EXPECT_TRUE(log.Contains("cannot resolve"));
}

TEST(NetworkUtility, DNSLookupFollowsCNAMEs)
{
    const char* wrapper = "/usr/lib/x86_64-linux-gnu/libresolv_wrapper.so";
    if (access(wrapper, R_OK) != 0)
        GTEST_SKIP() << "libresolv-wrapper is not installed";
    const std::string folder = MakeTempDirectory("network-dns");
    ASSERT_FALSE(folder.empty());
    const std::string hosts = folder + "/hosts";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // child reads it.
    std::ofstream(hosts) << "A facilitator.test 10.9.8.7\nCNAME alias.test facilitator.test\n";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // A preload takes effect only when a program starts, so the child sets its environment and
        // then executes this same binary again.
        setenv("LD_PRELOAD", wrapper, 1);
        // Under the address sanitizer the wrapper comes before the sanitizer's runtime, and may
        // not load the C library with its own symbol scope (the last setting below).
        const char* asan = std::getenv("ASAN_OPTIONS");
        // Appended, so that options already given still apply.
        const std::string options = std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0";
        setenv("ASAN_OPTIONS", options.c_str(), 1);
        setenv("RESOLV_WRAPPER_HOSTS", hosts.c_str(), 1);
        setenv("RESOLV_WRAPPER_DISABLE_DEEPBIND", "1", 1);
        execl("/proc/self/exe", "NetworkTests", "--gtest_filter=NetworkUtility.DISABLED_LookupsInsideTheDNSWrapper",
              "--gtest_also_run_disabled_tests", "--gtest_brief=1", static_cast<char*>(nullptr));
        // Reached only if execl failed; 127 then fails the check in the parent.
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

int FailingCreate() { return -1; }
void NoClose(int) {}
bool NoSend(int, uint32_t, const void*, size_t, unsigned, int&) { return false; }

// Runs a ping to its end on a thread of its own. Waiting for the thread means the result can be
// read without a race. The caller gets the record with one reference still held and must Release
// it.
PingRecord* RunPing(const char* address)
{
    PingRecord* record = VORNA_NEW(PingRecord, kMemNetwork)(address);
    record->AddReference();  // the thread's
    Thread thread;
    thread.Run(&PingThread, record);
    thread.WaitForExit();
    return record;
}

TEST(PingRecord, PingToLoopbackCompletes)
{
    const int probe = GetSocketIcmpEchoFunctions().createFile();
    if (probe < 0)
        GTEST_SKIP() << "no ICMP socket may be opened here";
    GetSocketIcmpEchoFunctions().closeHandle(probe);
    PingRecord* record = RunPing("127.0.0.1");
    EXPECT_TRUE(record->GetIsDone());
    // A loopback reply can take less than a millisecond, so 0 is a valid time; -1 is the value of
    // a ping that did not finish.
    EXPECT_GE(record->GetTime(), 0);
    record->Release();
}

TEST(PingRecord, AFailingLayerLeavesThePingUndone)
{
    const IcmpEchoFunctions noHandle = {&FailingCreate, &NoClose, &NoSend};
    const IcmpEchoFunctions missing = {nullptr, nullptr, nullptr};
    // The 3 only has to be non-negative to pass as a handle. NoClose and NoSend ignore it, so
    // whatever descriptor 3 is in this process stays untouched.
    const IcmpEchoFunctions noReply = {[] { return 3; }, &NoClose, &NoSend};
    const struct
    {
        const IcmpEchoFunctions* functions;
        const char* message;
    } cases[] = {{&noHandle, "Ping: Error creating icmp handle"},
                 {&missing, "Failed to get proc addr info for ICMP functions."},
                 {&noReply, "Ping: Error performing ICMP transmission. Possibly because of a timeout"}};
    for (const auto& c : cases)
    {
        // A new capture for each case, so that a message from an earlier one cannot satisfy the
        // check.
        LogCapture log;
        SetPingIcmpEchoFunctions(c.functions);
        PingRecord* record = RunPing("127.0.0.1");
        // RunPing has already waited for its thread, so nothing still uses the replaced functions
        // when they are taken out.
        SetPingIcmpEchoFunctions(nullptr);
        EXPECT_FALSE(record->GetIsDone()) << c.message;
        EXPECT_EQ(record->GetTime(), -1);
        EXPECT_TRUE(log.Contains(c.message)) << c.message;
        record->Release();
    }
}
}

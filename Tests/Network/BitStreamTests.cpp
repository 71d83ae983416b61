/*
 * Checks the wire formats that build on one another: bits and fields in a bit stream, then
 * addresses, peer GUIDs and compressed strings written into such a stream. Most tests write
 * values, read them back from the same stream in the order they were written and compare; reading
 * has its own position, so no rewind is needed in between. Expected raw bytes and bit counts pin
 * the format itself, since a writer and reader sharing one mistake would still round-trip. Cut or
 * corrupt input must make the read return false.
 */
#include <gtest/gtest.h>
#include <string>
#include "Runtime/Network/Peer/BitStream.h"
#include "Runtime/Network/Peer/StringCompressor.h"
#include "Runtime/Network/Peer/SystemAddress.h"

namespace BitStreamTests
{
// The field starts at bit 3, so it straddles two bytes of the buffer: five bits of 0xBC finish the
// first byte and its other three open the second.
TEST(BitStream, BitsFillBytesFromTheTopAndFieldsTakeTheLowByteFirst)
{
    BitStream stream;
    stream.Write1();
    stream.Write0();
    stream.Write1();
    // A 12-bit field of 0x0ABC: byte 0xBC whole, then the low 4 bits of 0x0A.
    const uint8_t field[2] = {0xBC, 0x0A};
    stream.WriteBits(field, 12);
    // 101 10111100 1010 -> 1011 0111 | 1001 010(0)
    ASSERT_EQ(stream.GetNumberOfBitsUsed(), 15u);
    EXPECT_EQ(stream.GetData()[0], 0xB7);
    EXPECT_EQ(stream.GetData()[1], 0x94);

    bool a = false, b = true, c = false;
    ASSERT_TRUE(stream.ReadBit(a) && stream.ReadBit(b) && stream.ReadBit(c));
    EXPECT_TRUE(a && !b && c);
    uint8_t back[2] = {0, 0};
    ASSERT_TRUE(stream.ReadBits(back, 12));
    EXPECT_EQ(back[0], 0xBC);
    // A partial byte comes back in the low bits: the final 1010 reads as 0x0A, not 0xA0, mirroring
    // how WriteBits took it.
    EXPECT_EQ(back[1], 0x0A);
}

// The leading bit moves the later fields off the byte boundary, so each read has to join bits of
// neighbouring bytes. The stream holds 1 + 32 + 16 + 64 + 32 = 145 bits.
TEST(BitStream, IntegersAreInNetworkOrderAndReadsPastTheEndFail)
{
    BitStream stream;
    stream.Write1();  // unaligned from here on
    stream.WriteInt32(-2);
    stream.WriteUInt16(0x1234);
    stream.WriteUInt64(0x0102030405060708ull);
    stream.WriteFloat(1.5f);
    bool bit = false;
    int32_t i = 0;
    uint16_t s = 0;
    uint64_t l = 0;
    float f = 0;
    ASSERT_TRUE(stream.ReadBit(bit) && stream.ReadInt32(i) && stream.ReadUInt16(s) && stream.ReadUInt64(l) && stream.ReadFloat(f));
    EXPECT_EQ(i, -2);
    EXPECT_EQ(s, 0x1234);
    EXPECT_EQ(l, 0x0102030405060708ull);
    EXPECT_EQ(f, 1.5f);

    // On a byte boundary the order shows in the buffer: 1 is stored as 00 00 00 01, highest byte
    // first.
    BitStream aligned;
    aligned.WriteInt32(1);
    EXPECT_EQ(aligned.GetData()[0], 0);
    EXPECT_EQ(aligned.GetData()[3], 1);

    // Nothing is read past the end; the target keeps its value and the position stays.
    BitStream shortStream;
    shortStream.WriteUInt16(7);
    int32_t kept = 42;
    EXPECT_FALSE(shortStream.ReadInt32(kept));
    EXPECT_EQ(kept, 42);
    EXPECT_EQ(shortStream.GetReadOffset(), 0u);
    // Sixteen bits are left, so skipping 17 or reading 3 bytes (24 bits) has to fail without
    // moving. The ReadUInt16 below succeeds only because the failed calls consumed nothing, and it
    // empties the stream for the last ReadBit.
    EXPECT_FALSE(shortStream.IgnoreBits(17));
    uint8_t bytes[3];
    EXPECT_FALSE(shortStream.ReadBytes(bytes, 3));
    EXPECT_TRUE(shortStream.ReadUInt16(s));
    EXPECT_FALSE(shortStream.ReadBit(bit));
}

TEST(SystemAddress, WireFormInvertsTheAddressBitsAndRoundTrips)
{
    const SystemAddress address("127.0.0.1", 8080);
    EXPECT_STREQ(address.ToString().c_str(), "127.0.0.1:8080");
    EXPECT_STREQ(address.ToString(false).c_str(), "127.0.0.1");
    BitStream stream;
    address.Write(stream);
    ASSERT_EQ(stream.GetNumberOfBytesUsed(), 6u);
    // The four address bytes are inverted (127 = 0x7F becomes 0x80, 0 becomes 0xFF, 1 becomes
    // 0xFE); the port is not: 8080 = 0x1F90, high byte first.
    const uint8_t expected[6] = {0x80, 0xFF, 0xFF, 0xFE, 0x1F, 0x90};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(stream.GetData()[i], expected[i]) << i;
    SystemAddress read;
    ASSERT_TRUE(read.Read(stream));
    EXPECT_TRUE(read == address);

    // Five bytes hold the whole address but half the port. Read must not store the address before
    // the port has arrived too, or the object would end up half set.
    BitStream cut(stream.GetData(), 5);
    SystemAddress untouched;
    EXPECT_FALSE(untouched.Read(cut));
    EXPECT_TRUE(untouched.IsUnassigned());
    EXPECT_EQ(SystemAddress("not an address", 1).binaryAddress, 0u);
}

TEST(SystemAddress, TextSetsTheAddressAndAGivenPortOrNothing)
{
    struct Case
    {
        const char* text;
        bool accepted;
        const char* result;  // with port, starting from 1.1.1.1:7
    };
    // A text without a port keeps the old port 7. With a colon, the port must be a whole number
    // from 0 to 65535, and a bad port also discards a good address before it.
    const Case cases[] = {
        {"10.0.0.2", true, "10.0.0.2:7"},         {"10.0.0.2:65535", true, "10.0.0.2:65535"},
        {"10.0.0.2:0", true, "10.0.0.2:0"},       {"10.0.0.2:65536", false, "1.1.1.1:7"},
        {"10.0.0.2:", false, "1.1.1.1:7"},        {"10.0.0.2:-1", false, "1.1.1.1:7"},
        {"10.0.0.2:80x", false, "1.1.1.1:7"},     {"host.example:80", false, "1.1.1.1:7"},
        {"10.0.0.256", false, "1.1.1.1:7"},       {"", false, "1.1.1.1:7"},
        {"255.255.255.255:1:2", false, "1.1.1.1:7"},
    };
    for (const Case& c : cases)
    {
        SystemAddress address("1.1.1.1", 7);
        EXPECT_EQ(address.SetBinaryAddress(c.text), c.accepted) << c.text;
        EXPECT_STREQ(address.ToString().c_str(), c.result) << c.text;
    }
}

TEST(PeerGUID, TextRoundTrips)
{
    // This value is above the signed 64-bit maximum, so formatting or parsing through a signed
    // type would break it.
    const PeerGUID guid(18446744073709551000ull);
    EXPECT_STREQ(guid.ToString().c_str(), "18446744073709551000");
    PeerGUID parsed;
    ASSERT_TRUE(parsed.FromString(guid.ToString().c_str()));
    EXPECT_TRUE(parsed == guid);
    // The twenty nines exceed 2^64 - 1 and must be refused rather than wrapped around.
    const char* bad[] = {"", "-1", "12x", "99999999999999999999", nullptr};
    for (const char* text : bad)
    {
        PeerGUID kept(5);
        EXPECT_FALSE(kept.FromString(text)) << (text ? text : "null");
        EXPECT_EQ(kept.g, 5u);
    }
    BitStream stream;
    guid.Write(stream);
    PeerGUID read;
    ASSERT_TRUE(read.Read(stream));
    EXPECT_TRUE(read == guid);
}

TEST(StringCompressor, RoundTripsFrequentAndRareCharacters)
{
    const char* texts[] = {"abc", "", "__RPCNetworkInstantiate", "Zq!\x7f\xc3\xa9 done"};
    for (const char* text : texts)
    {
        BitStream stream;
        StringCompressor::EncodeString(text, stream);
        EngineString decoded;
        ASSERT_TRUE(StringCompressor::DecodeString(decoded, stream)) << text;
        EXPECT_STREQ(decoded.c_str(), text);
        // No bits may be left over, because whatever follows a string in a message is read from
        // exactly this position.
        EXPECT_EQ(stream.GetNumberOfUnreadBits(), 0u);
    }
    // Frequent characters take 5 bits: "abc" is 16 + 3 x 5 bits.
    BitStream abc;
    StringCompressor::EncodeString("abc", abc);
    EXPECT_EQ(abc.GetNumberOfBitsUsed(), 31u);
}

TEST(StringCompressor, StopsAtTheLimitAndRefusesCorruptInput)
{
    const std::string longText(5000, 'e');
    BitStream stream;
    StringCompressor::EncodeString(longText.c_str(), stream);
    EngineString decoded;
    // A count above the reader's limit is refused, not shortened, so the cut from 5000 to 4096
    // characters happens while encoding.
    ASSERT_TRUE(StringCompressor::DecodeString(decoded, stream));
    EXPECT_EQ(decoded.size(), 4096u);

    // A count above the reader's limit.
    BitStream big;
    StringCompressor::EncodeString("abcdef", big);
    EXPECT_FALSE(StringCompressor::DecodeString(decoded, big, 5));
    // The string still held 4096 characters from the decode above, so a refusal has to clear it.
    EXPECT_TRUE(decoded.empty());

    // A count the bits cannot hold, and a body cut short.
    BitStream claims;
    claims.WriteUInt16(60000);
    claims.WriteUInt8(0);
    EXPECT_FALSE(StringCompressor::DecodeString(decoded, claims));
    BitStream escaped;
    StringCompressor::EncodeString("!!!!", escaped);
    // With 5 bits of escape code and 8 bits of character each, the text takes 16 + 4 x 13 = 68
    // bits, or 9 bytes. Without the last byte 64 bits remain, and the fourth character is
    // incomplete.
    BitStream cut(escaped.GetData(), escaped.GetNumberOfBytesUsed() - 1);
    EXPECT_FALSE(StringCompressor::DecodeString(decoded, cut));

    // An escaped NUL.
    BitStream nul;
    nul.WriteUInt16(1);
    // Code 31 announces a character stored as 8 plain bits. A zero there would end the C string
    // before its stated length, so it is refused.
    const uint8_t escape = 31;
    nul.WriteBits(&escape, 5);
    nul.WriteUInt8(0);
    EXPECT_FALSE(StringCompressor::DecodeString(decoded, nul));
}
}

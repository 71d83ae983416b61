#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/Network/BitStreamPacker.h"
#include "Runtime/Network/Peer/BitStream.h"
#include "Runtime/Network/Peer/StringCompressor.h"

namespace BitStreamPackerTests
{
typedef NetworkStateRecord Record;

Record RecordOf(const std::vector<uint8_t>& bytes)
{
    Record record;
    record.assign(bytes.data(), bytes.data() + bytes.size());
    return record;
}

template<class T>
Record RecordOfValue(const T& value)
{
    std::vector<uint8_t> bytes(sizeof(T));
    std::memcpy(bytes.data(), &value, sizeof(T));
    return RecordOf(bytes);
}

std::vector<bool> Bits(const BitStream& stream)
{
    std::vector<bool> bits;
    BitStream copy(stream);
    copy.ResetReadPointer();
    bool bit = false;
    while (copy.ReadBit(bit))
        bits.push_back(bit);
    return bits;
}

// One delta write of a single value against a previous record: the bits written, the changed
// flag and the new record.
struct DeltaCase
{
    const char* name;
    float value;
    float previous;  // NaN: no previous record
    float maxDelta;
    bool expectSent;
    float expectRecorded;
};

TEST(BitStreamPacker, DeltaFloatsAreSentOnlyPastTheirThreshold)
{
    const float kNone = std::nanf("");
    const DeltaCase cases[] = {
        {"drift below the threshold", 1.00001f, 1.0f, 0.0001f, false, 1.0f},
        {"drift past the threshold", 1.0002f, 1.0f, 0.0001f, true, 1.0002f},
        {"exactly the threshold counts as changed", 1.5f, 1.0f, 0.5f, true, 1.5f},
        {"a negative threshold sends equal values", 2.0f, 2.0f, -1.0f, true, 2.0f},
        {"no record compares against zero", 0.0f, kNone, 0.0001f, false, 0.0f},
        {"no record, a value", 3.0f, kNone, 0.0001f, true, 3.0f},
    };
    for (const DeltaCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Record previous = std::isnan(c.previous) ? Record() : RecordOfValue(c.previous);
        Record next;
        BitStream stream;
        BitStreamPacker packer(stream, &next, previous.data(), int(previous.size()), false);
        float value = c.value;
        packer.Serialize(value, c.maxDelta);
        EXPECT_EQ(packer.HasChanged(), c.expectSent);
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), c.expectSent ? 33u : 1u);
        ASSERT_EQ(next.size(), 4u);
        float recorded = 0;
        std::memcpy(&recorded, next.data(), 4);
        EXPECT_EQ(recorded, c.expectRecorded);
    }
}

TEST(BitStreamPacker, SlowDriftAddsUpAgainstTheLastValueSent)
{
    // Pass 1 against 1.0 keeps 1.0 in the record; pass 2 with 1.0002 is then measured from 1.0.
    Record record = RecordOfValue(1.0f);
    for (float value : {1.00005f, 1.00009f, 1.0002f})
    {
        Record next;
        BitStream stream;
        BitStreamPacker packer(stream, &next, record.data(), int(record.size()), false);
        float v = value;
        packer.Serialize(v, 0.0001f);
        EXPECT_EQ(packer.HasChanged(), value == 1.0002f) << value;
        record = next;
    }
    float recorded = 0;
    std::memcpy(&recorded, record.data(), 4);
    EXPECT_EQ(recorded, 1.0002f);
}

TEST(BitStreamPacker, IntegersAndBoolsInDeltaMode)
{
    {
        // 5 against 5: one 0 bit, nothing changed, 5 recorded.
        Record previous = RecordOfValue(int32_t(5)), next;
        BitStream stream;
        BitStreamPacker packer(stream, &next, previous.data(), int(previous.size()), false);
        int32_t v = 5;
        packer.Serialize(v);
        EXPECT_EQ(Bits(stream), std::vector<bool>{false});
        EXPECT_FALSE(packer.HasChanged());
        EXPECT_EQ(std::vector<uint8_t>(next.begin(), next.end()), std::vector<uint8_t>(previous.begin(), previous.end()));
    }
    {
        // A record shorter than the pass: the int compares against 0, the position still advances.
        Record previous = RecordOf({1, 0}), next;
        BitStream stream;
        BitStreamPacker packer(stream, &next, previous.data(), int(previous.size()), false);
        int32_t zero = 0;
        packer.Serialize(zero);
        EXPECT_FALSE(packer.HasChanged());
        EXPECT_EQ(next.size(), 4u);
    }
    struct BoolCase
    {
        bool value;
        uint8_t previous;
        bool expectChanged;
    };
    for (const BoolCase& c : {BoolCase{true, 0, true}, BoolCase{true, 1, false}, BoolCase{false, 1, true}})
    {
        Record previous = RecordOf({c.previous}), next;
        BitStream stream;
        BitStreamPacker packer(stream, &next, previous.data(), int(previous.size()), false);
        bool v = c.value;
        packer.Serialize(v);
        // The bool's own bit, never a flag.
        EXPECT_EQ(Bits(stream), std::vector<bool>{c.value});
        EXPECT_EQ(packer.HasChanged(), c.expectChanged);
        ASSERT_EQ(next.size(), 1u);
        EXPECT_EQ(next[0], c.value ? 1 : 0);
    }
}

TEST(BitStreamPacker, DeltaPassesReadBackWhatWasWritten)
{
    // Two passes written against each other's records and read back by a receiver that keeps
    // its own records: values, records and the read positions after a changed string agree.
    struct State
    {
        bool b;
        uint8_t byte;
        int16_t s;
        int32_t i;
        float f;
        Vector3f v;
        Quaternionf q;
        NetworkViewID id;
        EngineString text;
        int32_t after;
    };
    auto pass = [](BitStreamPacker& packer, State& s) {
        packer.Serialize(s.b);
        packer.Serialize(s.byte);
        packer.Serialize(s.s);
        packer.Serialize(s.i);
        packer.Serialize(s.f, 0.001f);
        packer.Serialize(s.v, 0.001f);
        packer.Serialize(s.q, 0.001f);
        packer.Serialize(s.id);
        packer.Serialize(s.text);
        packer.Serialize(s.after);
    };
    NetworkViewID scene = NetworkViewID::SceneID(7);
    scene.SetLevelPrefix(2);
    const State sent[2] = {
        {true, 9, -3, 70000, 1.5f, Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 1), scene, "abc", 11},
        {true, 9, 4, 70000, 1.5f, Vector3f(1, 5, 3), Quaternionf(0, 1, 0, 0), NetworkViewID::AllocatedID(51), "longer text", 12},
    };
    Record senderRecord, receiverRecord;
    for (const State& original : sent)
    {
        State s = original;
        Record nextSender, nextReceiver;
        BitStream stream;
        BitStreamPacker writer(stream, &nextSender, senderRecord.data(), int(senderRecord.size()), false);
        pass(writer, s);
        EXPECT_TRUE(writer.HasChanged());

        State r = {};
        BitStreamPacker reader(stream, &nextReceiver, receiverRecord.data(), int(receiverRecord.size()), true);
        pass(reader, r);
        EXPECT_TRUE(reader.HasNoErrors());
        EXPECT_EQ(stream.GetNumberOfUnreadBits(), 0u);
        EXPECT_EQ(r.b, s.b);
        EXPECT_EQ(r.byte, s.byte);
        EXPECT_EQ(r.s, s.s);
        EXPECT_EQ(r.i, s.i);
        EXPECT_EQ(r.f, s.f);
        EXPECT_EQ(r.v.y, s.v.y);
        EXPECT_EQ(r.q.y, s.q.y);
        EXPECT_EQ(r.id, s.id);
        EXPECT_EQ(r.text, s.text);
        EXPECT_EQ(r.after, s.after);
        ASSERT_EQ(nextSender.size(), nextReceiver.size());
        EXPECT_EQ(std::memcmp(nextSender.data(), nextReceiver.data(), nextSender.size()), 0);
        senderRecord = nextSender;
        receiverRecord = nextReceiver;
    }
    // A third pass without change costs one bit per value (the bool its own bit).
    State same = sent[1];
    Record next;
    BitStream stream;
    BitStreamPacker writer(stream, &next, senderRecord.data(), int(senderRecord.size()), false);
    pass(writer, same);
    EXPECT_FALSE(writer.HasChanged());
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 1u + 1 + 1 + 1 + 1 + 3 + 4 + 1 + 1 + 1);
}

TEST(BitStreamPacker, PlainStringsAndTheirFaults)
{
    BitStream stream;
    BitStreamPacker writer(stream, false);
    EngineString text = "abc";
    writer.Serialize(text);
    BitStreamPacker reader(stream, true);
    EngineString back = "old";
    reader.Serialize(back);
    EXPECT_EQ(back, "abc");
    EXPECT_TRUE(reader.HasNoErrors());

    // A count far beyond the bits that follow: the string reads as empty.
    BitStream corrupt;
    corrupt.WriteUInt16(4000);
    corrupt.WriteUInt8(0xFF);
    BitStreamPacker corruptReader(corrupt, true);
    EngineString broken = "old";
    corruptReader.Serialize(broken);
    EXPECT_EQ(broken, "");
    EXPECT_FALSE(corruptReader.HasNoErrors());
}

TEST(BitStreamPacker, PlainReadsThatRunOutKeepTheValues)
{
    // 40 bits: the quaternion's x is read; y, z and w fail without consuming the rest.
    BitStream stream;
    stream.WriteFloat(0.25f);
    stream.WriteUInt8(0xAB);
    BitStreamPacker reader(stream, true);
    Quaternionf q(9, 8, 7, 6);
    reader.Serialize(q, 0.001f);
    EXPECT_EQ(q.x, 0.25f);
    EXPECT_EQ(q.y, 8.0f);
    EXPECT_EQ(q.z, 7.0f);
    EXPECT_EQ(q.w, 6.0f);
    EXPECT_FALSE(reader.HasNoErrors());
    EXPECT_EQ(stream.GetNumberOfUnreadBits(), 8u);

    // A view ID that cannot be read is unassigned; a bool without a bit keeps its value.
    BitStream empty;
    BitStreamPacker emptyReader(empty, true);
    NetworkViewID id = NetworkViewID::AllocatedID(3);
    bool flag = true;
    emptyReader.Serialize(id);
    emptyReader.Serialize(flag);
    EXPECT_EQ(id, NetworkViewID::GetUnassignedViewID());
    EXPECT_TRUE(flag);

    // Byte blocks: exactly the length asked for.
    BitStream bytes;
    uint8_t out[3] = {1, 2, 3};
    BitStreamPacker(bytes, false).Serialize(out, 3);
    uint8_t in[4] = {0, 0, 0, 0};
    BitStreamPacker blockReader(bytes, true);
    blockReader.Serialize(in, 4);
    EXPECT_FALSE(blockReader.HasNoErrors());
    blockReader.Serialize(in, 3);
    EXPECT_EQ(in[2], 3);
}

TEST(BitStreamPacker, PreviousStringsBeyondTheRecord)
{
    // A length field beyond the record: empty previous string, position unchanged, so the byte
    // after it still finds its previous value at offset 0.
    {
        Record previous = RecordOf({5, 0, 0});
        Record next;
        BitStream stream;
        BitStreamPacker packer(stream, &next, previous.data(), int(previous.size()), false);
        EngineString empty;
        packer.Serialize(empty);
        uint8_t five = 5;
        packer.Serialize(five);
        EXPECT_FALSE(packer.HasChanged());
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), 2u);
    }
    // Bytes beyond the record: empty previous string, the position moves past 4 + length.
    {
        std::vector<uint8_t> bytes = {3, 0, 0, 0, 'a'};
        Record previous = RecordOf(bytes), next;
        BitStream stream;
        BitStreamPacker packer(stream, &next, previous.data(), int(previous.size()), false);
        EngineString text = "a";
        packer.Serialize(text);
        EXPECT_TRUE(packer.HasChanged());
        // The int's previous value lies past the record's end: 0, so 0 costs one bit.
        int32_t zero = 0;
        packer.Serialize(zero);
        BitStream encoded;
        StringCompressor::EncodeString("a", encoded);
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), 1u + encoded.GetNumberOfBitsUsed() + 1u);
        EXPECT_EQ(next.size(), 4u + 1u + 4u);
    }
}
}  // namespace BitStreamPackerTests

/*
 * Passes typed values through a BitStream, reading or writing as the packer was set up, either in
 * full or as deltas against a previous record. In delta mode most values cost one bit when
 * unchanged, and the value both ends now hold is appended to a new record that can serve as the
 * previous one next time. Neither stream nor record carries types or names, so both ends must
 * serialize the same values in the same order. A failed read clears m_NoErrors and the calls go
 * on, so callers have to check it. m_IsDifferent tells a writer whether anything changed.
 */
#include "Runtime/Network/BitStreamPacker.h"
#include <cmath>
#include <cstring>
#include "Runtime/Network/Peer/BitStream.h"
#include "Runtime/Network/Peer/StringCompressor.h"

namespace
{
// The form a view ID takes in a record: three 32-bit fields, 12 bytes without padding, copied as
// raw bytes.
struct PackerViewIDRecord
{
    uint32_t levelPrefix;
    uint32_t id;
    uint32_t type;
};

// Any type other than kSceneID is rebuilt as an allocated ID, including that of the zeroed record
// used when there is no previous data.
NetworkViewID PackerViewIDFromRecord(const PackerViewIDRecord& r)
{
    NetworkViewID id = r.type == NetworkViewID::kSceneID ? NetworkViewID::SceneID(r.id) : NetworkViewID::AllocatedID(r.id);
    id.SetLevelPrefix(r.levelPrefix);
    return id;
}

PackerViewIDRecord PackerRecordFromViewID(const NetworkViewID& id) { return {id.GetLevelPrefix(), id.GetIDNumber(), id.GetType()}; }

bool PackerReadU8(BitStream& s, uint8_t& v) { return s.ReadUInt8(v); }
void PackerWriteU8(BitStream& s, const uint8_t& v) { s.WriteUInt8(v); }
// The stream carries the bits as unsigned: -1 travels as 65535 and is cast back. A failed read
// leaves v as it was.
bool PackerReadI16(BitStream& s, int16_t& v)
{
    uint16_t u = 0;
    if (!s.ReadUInt16(u))
        return false;
    v = int16_t(u);
    return true;
}
void PackerWriteI16(BitStream& s, const int16_t& v) { s.WriteUInt16(uint16_t(v)); }
bool PackerReadI32(BitStream& s, int32_t& v) { return s.ReadInt32(v); }
void PackerWriteI32(BitStream& s, const int32_t& v) { s.WriteInt32(v); }
bool PackerReadU32(BitStream& s, uint32_t& v) { return s.ReadUInt32(v); }
void PackerWriteU32(BitStream& s, const uint32_t& v) { s.WriteUInt32(v); }
bool PackerReadF32(BitStream& s, float& v) { return s.ReadFloat(v); }
void PackerWriteF32(BitStream& s, const float& v) { s.WriteFloat(v); }

// The unused tolerance gives it the signature SerializeFixed expects.
template<class T>
bool PackerEqual(const T& a, const T& b, float) { return a == b; }
// The comparison is strict, so with maxDelta 0 even equal floats count as different and are sent.
// With 0.01, 1.0 and 1.005 count as the same. NaN is never close to anything.
bool PackerFloatClose(const float& a, const float& b, float maxDelta) { return maxDelta >= 0.0f && std::fabs(a - b) < maxDelta; }
}  // namespace

// A null pointer or negative size becomes size 0, so the bounds checks on the previous data need
// no further cases.
BitStreamPacker::BitStreamPacker(BitStream& stream, NetworkStateRecord* writeRecord, const uint8_t* readData,
                                 int readSize, bool reading)
    : m_BitStream(stream),
      m_DeltaReadPos(0),
      m_ReadDeltaData(readData),
      m_DeltaReadSize(readData != nullptr && readSize > 0 ? readSize : 0),
      m_WriteDeltaData(writeRecord),
      m_DeltaWritePos(0),
      m_IsDifferent(false),
      m_IsReading(reading),
      m_NoErrors(true)
{
}

BitStreamPacker::BitStreamPacker(BitStream& stream, bool reading) : BitStreamPacker(stream, nullptr, nullptr, 0, reading) {}

// Also moves the read position on, even past the end of the data, so later fields keep their
// offsets. A value that does not fit entirely reads as zero: with 6 bytes, a second 32-bit value
// at offset 4 gives 0. The copy by memcpy allows for fields that are not aligned.
template<class T>
T BitStreamPacker::PeekPrevious()
{
    T previous;
    std::memset(&previous, 0, sizeof(T));
    if (m_ReadDeltaData != nullptr && m_DeltaReadPos >= 0 && size_t(m_DeltaReadPos) + sizeof(T) <= size_t(m_DeltaReadSize))
        std::memcpy(&previous, m_ReadDeltaData + m_DeltaReadPos, sizeof(T));
    m_DeltaReadPos += int(sizeof(T));
    return previous;
}

void BitStreamPacker::AppendRecordBytes(const void* data, size_t length)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    m_WriteDeltaData->insert(m_WriteDeltaData->end(), bytes, bytes + length);
    m_DeltaWritePos += int(length);
}

template<class T>
void BitStreamPacker::AppendRecord(const T& value)
{
    AppendRecordBytes(&value, sizeof(T));
}

// Outside delta mode the value goes straight through. In delta mode one bit tells whether a new
// value follows, and exactly one value is appended to the record on every path, failed reads
// included, so that later offsets stay right.
template<class T>
void BitStreamPacker::SerializeFixed(T& value, bool (*read)(BitStream&, T&), void (*write)(BitStream&, const T&),
                                     bool (*same)(const T&, const T&, float), float maxDelta)
{
    if (!IsDelta())
    {
        if (m_IsReading)
        {
            if (!read(m_BitStream, value))
                m_NoErrors = false;
        }
        else
        {
            write(m_BitStream, value);
            m_IsDifferent = true;
        }
        return;
    }
    // Done in both directions, before anything else, so the read position advances by one value
    // per call.
    const T previous = PeekPrevious<T>();
    if (m_IsReading)
    {
        bool flag = false;
        if (!m_BitStream.ReadBit(flag))
        {
            m_NoErrors = false;
            value = previous;
        }
        else if (flag)
        {
            if (!read(m_BitStream, value))
                m_NoErrors = false;
        }
        else
            value = previous;
        AppendRecord(value);
        return;
    }
    // Within the tolerance the record keeps the previous value, since that is what the reader
    // keeps. Slow drift therefore adds up until it is sent: with maxDelta 0.1, going from 1.0 to
    // 1.06 sends nothing, and the next step to 1.12 is compared with 1.0 and sent.
    if (same(value, previous, maxDelta))
    {
        m_BitStream.Write0();
        AppendRecord(previous);
    }
    else
    {
        m_BitStream.Write1();
        write(m_BitStream, value);
        AppendRecord(value);
        m_IsDifferent = true;
    }
}

// The value's own bit is sent every time, as a change flag would cost just as much. The previous
// value serves only to set m_IsDifferent, and the record holds the bool as one byte.
void BitStreamPacker::Serialize(bool& value)
{
    uint8_t previous = 0;
    if (IsDelta())
        previous = PeekPrevious<uint8_t>();
    if (m_IsReading)
    {
        bool bit = false;
        if (m_BitStream.ReadBit(bit))
            value = bit;
        else
            m_NoErrors = false;
    }
    else
    {
        m_BitStream.WriteBit(value);
        if (!IsDelta() || uint8_t(value) != previous)
            m_IsDifferent = true;
    }
    if (IsDelta())
        AppendRecord(uint8_t(value ? 1 : 0));
}

void BitStreamPacker::Serialize(uint8_t& value) { SerializeFixed<uint8_t>(value, &PackerReadU8, &PackerWriteU8, &PackerEqual<uint8_t>, 0.0f); }
void BitStreamPacker::Serialize(int16_t& value) { SerializeFixed<int16_t>(value, &PackerReadI16, &PackerWriteI16, &PackerEqual<int16_t>, 0.0f); }
void BitStreamPacker::Serialize(int32_t& value) { SerializeFixed<int32_t>(value, &PackerReadI32, &PackerWriteI32, &PackerEqual<int32_t>, 0.0f); }
void BitStreamPacker::Serialize(uint32_t& value) { SerializeFixed<uint32_t>(value, &PackerReadU32, &PackerWriteU32, &PackerEqual<uint32_t>, 0.0f); }
void BitStreamPacker::Serialize(float& value, float maxDelta) { SerializeFixed<float>(value, &PackerReadF32, &PackerWriteF32, &PackerFloatClose, maxDelta); }

// Each component is compared and flagged separately, so in delta mode a move along x sends x and
// only a flag bit each for y and z.
void BitStreamPacker::Serialize(Vector3f& value, float maxDelta)
{
    Serialize(value.x, maxDelta);
    Serialize(value.y, maxDelta);
    Serialize(value.z, maxDelta);
}

// Components are compared as plain numbers, so a quaternion and its negation count as different
// although they describe the same rotation.
void BitStreamPacker::Serialize(Quaternionf& value, float maxDelta)
{
    Serialize(value.x, maxDelta);
    Serialize(value.y, maxDelta);
    Serialize(value.z, maxDelta);
    Serialize(value.w, maxDelta);
}

// Follows the same delta scheme as SerializeFixed, but the ID writes itself to the stream in its
// own format while the record holds the fixed 12 byte form.
void BitStreamPacker::Serialize(NetworkViewID& value)
{
    if (!IsDelta())
    {
        if (m_IsReading)
        {
            if (!value.Read(m_BitStream))
                m_NoErrors = false;
        }
        else
        {
            value.Write(m_BitStream);
            m_IsDifferent = true;
        }
        return;
    }
    PackerViewIDRecord record = PackerRecordFromViewID(value);
    const PackerViewIDRecord previous = PeekPrevious<PackerViewIDRecord>();
    const NetworkViewID previousID = PackerViewIDFromRecord(previous);
    if (m_IsReading)
    {
        bool flag = false;
        if (!m_BitStream.ReadBit(flag))
        {
            m_NoErrors = false;
            value = previousID;
        }
        else if (flag)
        {
            if (!value.Read(m_BitStream))
                m_NoErrors = false;
        }
        else
            value = previousID;
        // Taken from value after the read, so the record holds what this side ended up with,
        // whether new or previous.
        AppendRecord(PackerRecordFromViewID(value));
        return;
    }
    if (value == previousID)
    {
        m_BitStream.Write0();
        AppendRecord(previous);
    }
    else
    {
        m_BitStream.Write1();
        value.Write(m_BitStream);
        AppendRecord(record);
        m_IsDifferent = true;
    }
}

// A string lies in the record as a 4 byte length followed by its characters, without a terminator.
void BitStreamPacker::ReadPreviousString(EngineString& previous)
{
    previous.clear();
    if (m_ReadDeltaData == nullptr || m_DeltaReadPos < 0 || size_t(m_DeltaReadPos) + 4 > size_t(m_DeltaReadSize))
        return;  // the length lies beyond the record: the position stays
    uint32_t length = 0;
    std::memcpy(&length, m_ReadDeltaData + m_DeltaReadPos, 4);
    const size_t start = size_t(m_DeltaReadPos) + 4;
    // The check above ensures that start is within the record, so the subtraction cannot wrap. A
    // length that is too large leaves the string empty: in a 10 byte record, a length of 20 at
    // offset 0 exceeds the 6 bytes left, and the position moves to 24, beyond all data.
    if (length <= size_t(m_DeltaReadSize) - start)
        previous.assign(reinterpret_cast<const char*>(m_ReadDeltaData) + start, length);
    // Positions stay 32-bit: a length the record cannot hold ends the delta reads.
    const uint64_t next = uint64_t(start) + length;
    m_DeltaReadPos = next > uint64_t(INT32_MAX) ? INT32_MAX : int(next);
}

void BitStreamPacker::Serialize(EngineString& value)
{
    if (!IsDelta())
    {
        if (m_IsReading)
        {
            EngineString decoded;
            if (StringCompressor::DecodeString(decoded, m_BitStream))
                value = decoded;
            else
            {
                // Without a previous value to fall back on, a failed decode yields an empty
                // string; in delta mode the previous string is used instead.
                value.clear();
                m_NoErrors = false;
            }
        }
        else
        {
            StringCompressor::EncodeString(value.c_str(), m_BitStream);
            m_IsDifferent = true;
        }
        return;
    }
    // Read in both directions, so the position passes this string whether or not it changed.
    EngineString previous;
    ReadPreviousString(previous);
    if (m_IsReading)
    {
        bool flag = false;
        EngineString decoded;
        if (!m_BitStream.ReadBit(flag))
        {
            m_NoErrors = false;
            value = previous;
        }
        else if (flag && StringCompressor::DecodeString(decoded, m_BitStream))
            value = decoded;
        else
        {
            if (flag)
                m_NoErrors = false;
            value = previous;
        }
    }
    else if (value != previous)
    {
        m_BitStream.Write1();
        StringCompressor::EncodeString(value.c_str(), m_BitStream);
        m_IsDifferent = true;
    }
    else
        m_BitStream.Write0();
    // Written in the layout ReadPreviousString expects. After a read, value is the decoded or the
    // previous string, so both ends record the same text when no error occurred.
    const uint32_t length = uint32_t(value.size());
    AppendRecord(length);
    AppendRecordBytes(value.data(), value.size());
}

// Bytes bypass delta mode: no flag is sent and neither record is touched. The length is not sent
// either, so both ends must already agree on it, and any write counts as a difference.
void BitStreamPacker::Serialize(uint8_t* bytes, size_t length)
{
    if (m_IsReading)
    {
        if (!m_BitStream.ReadBytes(bytes, length))
            m_NoErrors = false;
    }
    else
    {
        m_BitStream.WriteBytes(bytes, length);
        m_IsDifferent = true;
    }
}

#pragma once
// BitStreamPacker: reads or writes typed values in a bit stream with one call sequence for both
// directions; each Serialize call writes the value it is given or overwrites it with the value
// read. Given a write record it works against the previous state of the same object (delta
// mode): an unchanged value costs one flag bit, and Changed() tells whether anything was sent.
//
// State record: the values of one pass in call order, in machine byte order: bool and byte 1
// byte, short 2, int and float 4, a view ID 12 (level prefix, number, type), a string its u32
// length and its bytes. Stream forms: plain values as BitStream writes them (network order),
// strings through the string compressor; in delta mode every value but a bool has a flag bit in
// front, followed by the plain form when the flag is 1. Reads never leave the stream: a missing
// bit or value clears NoErrors() and keeps the previous value. Main thread only.
#include <cstddef>
#include <cstdint>
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Utilities/EngineString.h"
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"

class BitStream;

// One serialization pass's values, the reference of the next delta pass.
typedef std::vector<uint8_t, stl_allocator<uint8_t, kMemNetworkId, 4> > NetworkStateRecord;

class BitStreamPacker
{
public:
    // Delta mode when writeRecord is given (readData/readSize the previous record, may be none).
    BitStreamPacker(BitStream& stream, NetworkStateRecord* writeRecord, const uint8_t* readData, int readSize,
                    bool reading);
    // Plain mode.
    BitStreamPacker(BitStream& stream, bool reading);

    void Serialize(bool& value);
    void Serialize(uint8_t& value);
    void Serialize(int16_t& value);
    void Serialize(int32_t& value);
    void Serialize(uint32_t& value);
    void Serialize(NetworkViewID& value);
    void Serialize(EngineString& value);
    // A float counts as unchanged when |value - previous| < maxDelta; a negative maxDelta sends
    // every value.
    void Serialize(float& value, float maxDelta);
    void Serialize(Vector3f& value, float maxDelta);
    void Serialize(Quaternionf& value, float maxDelta);
    // Plain mode only: exactly length bytes.
    void Serialize(uint8_t* bytes, size_t length);

    bool IsReading() const { return m_IsReading; }
    bool IsWriting() const { return !m_IsReading; }
    bool HasChanged() const { return m_IsDifferent; }
    bool HasNoErrors() const { return m_NoErrors; }
    BitStream& GetStream() { return m_BitStream; }

private:
    template<class T>
    void SerializeFixed(T& value, bool (*read)(BitStream&, T&), void (*write)(BitStream&, const T&),
                        bool (*same)(const T&, const T&, float), float maxDelta);
    template<class T>
    T PeekPrevious();
    template<class T>
    void AppendRecord(const T& value);
    void AppendRecordBytes(const void* data, size_t length);
    void ReadPreviousString(EngineString& previous);
    bool IsDelta() const { return m_WriteDeltaData != nullptr; }

    BitStream& m_BitStream;
    int m_DeltaReadPos;
    const uint8_t* m_ReadDeltaData;
    int m_DeltaReadSize;
    NetworkStateRecord* m_WriteDeltaData;
    int m_DeltaWritePos;
    bool m_IsDifferent;
    bool m_IsReading;
    bool m_NoErrors;
};

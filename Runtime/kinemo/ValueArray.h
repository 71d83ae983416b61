#pragma once
// Typed value records of the Kinemo runtime. ValueArrayConstant describes values (a parameter or
// a sampled curve each): its ValueConstant m_Type selects the storage in a ValueArray and m_Index
// the element there. ValueArray holds the values themselves, one blob array per storage type.
#include "Runtime/kinemo/KinemoBlob.h"

// Storage types of ValueConstant::m_Type; any other code (2, 6 of a default element) has none.
enum KinemoValueType
{
    kKinemoVectorType = 0,
    kKinemoFloatType = 1,
    kKinemoIntType = 3,
    kKinemoBoolType = 4
};

struct ValueConstant
{
    UInt32 m_ID = 0;
    UInt32 m_TypeID = 0;
    UInt32 m_Type = 6;
    UInt32 m_Index = 0;

    static const char* GetTypeString() { return "ValueConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ID, "m_ID");
        transfer.Transfer(m_TypeID, "m_TypeID");
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_Index, "m_Index");
    }
};

struct ValueArrayConstant
{
    UInt32 m_Count = 0;
    OffsetPtr<ValueConstant> m_ValueArray;

    static const char* GetTypeString() { return "ValueArrayConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(OffsetPtrArray<ValueConstant>(m_Count, m_ValueArray), "m_ValueArray", transfer);
    }
};

// Values at run time: bools (one byte each), 32-bit ints, floats and 16-byte aligned vectors.
struct ValueArray
{
    UInt32 m_BoolCount = 0;
    OffsetPtr<bool> m_BoolValues;
    UInt32 m_IntCount = 0;
    OffsetPtr<SInt32> m_IntValues;
    UInt32 m_FloatCount = 0;
    OffsetPtr<float> m_FloatValues;
    UInt32 m_VectorCount = 0;
    OffsetPtr<float4> m_VectorValues;

    // Stored as four blob arrays (their counts are the arrays' own), aligned after the bools.
    static const char* GetTypeString() { return "ValueArray"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(OffsetPtrArray<bool>(m_BoolCount, m_BoolValues), "m_BoolValues", transfer);
        transfer.Align();
        TransferBlobArray(OffsetPtrArray<SInt32>(m_IntCount, m_IntValues), "m_IntValues", transfer);
        TransferBlobArray(OffsetPtrArray<float>(m_FloatCount, m_FloatValues), "m_FloatValues", transfer);
        TransferBlobArray(OffsetPtrArray<float4>(m_VectorCount, m_VectorValues), "m_VectorValues", transfer);
    }
};

template<> struct StoredRecordLayout<ValueArrayConstant> { static constexpr int kMinimumSize = 4; static constexpr bool kBlock = false; static constexpr bool kKeepByteOrder = false; };
template<> struct StoredRecordLayout<ValueArray> { static constexpr int kMinimumSize = 16; static constexpr bool kBlock = false; static constexpr bool kKeepByteOrder = false; };
template<> struct StoredRecordLayout<ValueConstant> { static constexpr int kMinimumSize = 16; static constexpr bool kBlock = false; static constexpr bool kKeepByteOrder = false; };

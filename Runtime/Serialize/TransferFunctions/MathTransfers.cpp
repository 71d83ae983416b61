// The transfer templates of the math and geometry value types and their
// instantiations for every transfer function. Sections: vectors, quaternions
// and float colours; packed colours; rectangles and bit fields; matrices;
// boxes; gradients.
#include <type_traits>
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/BitField.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/PackedColor32.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

// ---------------------------------------------------------------- vectors, quaternions, float colours
namespace
{
const char* const kVectorFieldNames[4] = {"x", "y", "z", "w"};
const char* const kColorFieldNames[4] = {"r", "g", "b", "a"};

// The small float records: kMetaFlowStyle on their own node, then their float
// fields in order (each named member, never one member indexed past its end).
template<class TransferFunction, size_t kCount>
void TransferFloatRecord(TransferFunction& transfer, float* const (&fields)[kCount], const char* const* names, int fieldFlags)
{
    transfer.AddMetaFlag(kMetaFlowStyle);
    for (size_t i = 0; i < kCount; ++i)
        transfer.Transfer(*fields[i], names[i], fieldFlags);
}
}

template<class TransferFunction>
void Vector2f::Transfer(TransferFunction& transfer)
{
    float* const fields[] = {&x, &y};
    TransferFloatRecord(transfer, fields, kVectorFieldNames, 0);
}

template<class TransferFunction>
void Vector3f::Transfer(TransferFunction& transfer)
{
    float* const fields[] = {&x, &y, &z};
    TransferFloatRecord(transfer, fields, kVectorFieldNames, 0);
}

template<class TransferFunction>
void Vector4f::Transfer(TransferFunction& transfer)
{
    float* const fields[] = {&x, &y, &z, &w};
    TransferFloatRecord(transfer, fields, kVectorFieldNames, 0);
}

template<class TransferFunction>
void Quaternionf::Transfer(TransferFunction& transfer)
{
    float* const fields[] = {&x, &y, &z, &w};
    TransferFloatRecord(transfer, fields, kVectorFieldNames, 0);
}

template<class TransferFunction>
void ColorRGBAf::Transfer(TransferFunction& transfer)
{
    float* const fields[] = {&r, &g, &b, &a};
    TransferFloatRecord(transfer, fields, kColorFieldNames, kMetaHidden);
}

// ---------------------------------------------------------------- packed colours
namespace
{
// Transfer functions that write every multi-byte value byte-swapped.
template<class TransferFunction>
struct WritesSwappedBytes : std::false_type
{
};
template<>
struct WritesSwappedBytes<StreamedBinaryWrite<true> > : std::true_type
{
};
}

template<class TransferFunction>
void PackedColor32::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    // On byte-swapped streams the word is swapped once more than the stream
    // swaps it, so that the stored bytes stay r, g, b, a. Swapping before the
    // read as well keeps the colour when the safe reader finds no "rgba".
    const bool keepByteOrder = WritesSwappedBytes<TransferFunction>::value || transfer.ConvertEndianess();
    uint32_t rgba = GetUInt32();
    if (keepByteOrder)
        SwapEndianBytes(rgba);
    transfer.Transfer(rgba, "rgba");
    if (transfer.IsReading())
    {
        if (keepByteOrder)
            SwapEndianBytes(rgba);
        *this = FromUInt32(rgba);
    }
}

// ---------------------------------------------------------------- rectangles and bit fields
template<class TransferFunction>
void Rectf::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(width, "width");
    transfer.Transfer(height, "height");
}

template<class TransferFunction>
void BitField::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_Bits, "m_Bits");
    if (transfer.IsOldVersion(1))
        m_Bits = UpgradeVersion1Bits(m_Bits);
}

// ---------------------------------------------------------------- matrices
namespace
{
// Field "eRC" holds element (R, C); the fields come in row-major order.
const char* const kMatrixFieldNames[16] = {
    "e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
    "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
}

template<class TransferFunction>
void Matrix4x4f::Transfer(TransferFunction& transfer)
{
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            transfer.Transfer(Get(row, column), kMatrixFieldNames[row * 4 + column]);
}

// ---------------------------------------------------------------- boxes
template<class TransferFunction>
void AABB::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Center, "m_Center");
    transfer.Transfer(m_Extent, "m_Extent");
}

// ---------------------------------------------------------------- gradients
namespace
{
const char* const kGradientKeyNames[GradientNEW::kMaxNumKeys] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
const char* const kGradientColorTimeNames[GradientNEW::kMaxNumKeys] = {"ctime0", "ctime1", "ctime2", "ctime3", "ctime4", "ctime5", "ctime6", "ctime7"};
const char* const kGradientAlphaTimeNames[GradientNEW::kMaxNumKeys] = {"atime0", "atime1", "atime2", "atime3", "atime4", "atime5", "atime6", "atime7"};
}

template<class TransferFunction>
void GradientNEW::Transfer(TransferFunction& transfer)
{
    for (int i = 0; i < kMaxNumKeys; ++i)
        transfer.Transfer(m_Keys[i], kGradientKeyNames[i], kMetaHidden);
    for (int i = 0; i < kMaxNumKeys; ++i)
        transfer.Transfer(m_ColorTimes[i], kGradientColorTimeNames[i], kMetaHidden);
    for (int i = 0; i < kMaxNumKeys; ++i)
        transfer.Transfer(m_AlphaTimes[i], kGradientAlphaTimeNames[i], kMetaHidden);
    transfer.Transfer(m_NumColorKeys, "m_NumColorKeys", kMetaHidden);
    transfer.Transfer(m_NumAlphaKeys, "m_NumAlphaKeys", kMetaHidden);
    transfer.Align();
    // Stored counts are outside data: bring them into 2..8 before any evaluation indexes the keys.
    if (transfer.IsReading())
        ValidateLoadedKeyCounts();
}

INSTANTIATE_TEMPLATE_TRANSFER(Vector2f)
INSTANTIATE_TEMPLATE_TRANSFER(Vector3f)
INSTANTIATE_TEMPLATE_TRANSFER(Vector4f)
INSTANTIATE_TEMPLATE_TRANSFER(Quaternionf)
INSTANTIATE_TEMPLATE_TRANSFER(ColorRGBAf)
INSTANTIATE_TEMPLATE_TRANSFER(PackedColor32)
INSTANTIATE_TEMPLATE_TRANSFER(Rectf)
INSTANTIATE_TEMPLATE_TRANSFER(BitField)
INSTANTIATE_TEMPLATE_TRANSFER(Matrix4x4f)
INSTANTIATE_TEMPLATE_TRANSFER(AABB)
INSTANTIATE_TEMPLATE_TRANSFER(GradientNEW)

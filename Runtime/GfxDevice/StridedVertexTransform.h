#pragma once
// Strided transforms of vertex channels: count elements read every sourceStride bytes and
// written every destinationStride bytes (the two ranges must not overlap).
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Matrix4x4f;

// Points (3 floats) by the full matrix.
void TransformPoints3x4Strided(const Matrix4x4f& matrix, const UInt8* source, UInt32 sourceStride, UInt8* destination,
                               UInt32 destinationStride, UInt32 count);
// Directions (3 floats) by the rotation part; copyW also copies a fourth float (tangents).
void TransformVectors3x3Strided(const Matrix4x4f& matrix, const UInt8* source, UInt32 sourceStride,
                                UInt8* destination, UInt32 destinationStride, UInt32 count, bool copyW);
// Copies byteSize bytes per element.
void CopyStrided(const UInt8* source, UInt32 sourceStride, UInt8* destination, UInt32 destinationStride,
                 UInt32 byteSize, UInt32 count);

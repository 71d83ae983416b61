#pragma once
// Value arrays at run time: creation from a ValueArrayConstant, copies, lookups and the float
// blends the evaluation steps use. The constants are trusted: a read constant passed its check,
// so every m_Index lies below its type's count. Only creation allocates.
#include "Runtime/kinemo/ValueArray.h"

// A zeroed ValueArray with one element per value of each storage type (bool, int, float,
// vector); null when an allocation fails (nothing kept). A null constant gives four zero counts.
ValueArray* CreateValueArray(const ValueArrayConstant* constant, KinemoAllocator& allocator);
// Frees the four arrays and the record; null is ignored.
void DestroyValueArray(ValueArray* values, KinemoAllocator& allocator);
// Each type element by element up to the smaller of the two counts.
void CopyValueArray(const ValueArray& source, ValueArray& destination);
// The first index whose m_ID is id; -1 when there is none or the constant is null.
int FindValueIndex(const ValueArrayConstant* constant, UInt32 id);
// For every value whose flag is set: destination float at m_Index = default float at m_Index.
void ResetFloatValuesToDefaults(ValueArray& destination, const ValueArrayConstant& constant, const ValueArray& defaults,
                                const bool* reset);

// For each chosen source value (indices, or all when null): the destination value with the same
// ID and type takes it and its weight (when weights is set) becomes 1; weights start at 0.
void ValueArrayCopyByID(const ValueArrayConstant& sourceConstant, const ValueArray& source, const SInt32* indices,
                        UInt32 indexCount, const ValueArrayConstant& destinationConstant, ValueArray& destination,
                        float* weights);
// For every float value of the destination: the sum over the leaves of weight × the leaf's value
// of that ID (or the default when the leaf has none); weights[i] gets the summed leaf weights.
void ValueArrayWeightedAverageByID(UInt32 n, const ValueArrayConstant* const* leafConstants, const ValueArray* const* leaves,
                                   const float* leafWeights, const ValueArrayConstant& destinationConstant,
                                   const ValueArray& defaults, ValueArray& destination, float* weights);
// Float values whose flag is set (all without flags): f = w × (weight or 1);
// destination = (1 - f) × destination + f × source.
void ValueArrayBlendOverride(const ValueArrayConstant& constant, ValueArray& destination, const ValueArray& source, float w,
                             const float* weights, const bool* flags);
// destination += (weight or 1) × w × source.
void ValueArrayBlendAdditive(const ValueArrayConstant& constant, ValueArray& destination, const ValueArray& source, float w,
                             const float* weights, const bool* flags);

// Value array creation, copies and float blends.
#include "Runtime/kinemo/ValueArrayOperations.h"
#include <algorithm>

namespace
{
template<class T>
bool NewZeroValues(KinemoAllocator& allocator, UInt32 count, OffsetPtr<T>& out)
{
    T* elements = KinemoNewRecords<T>(&allocator, count);
    out.Set(elements);
    // A null result counts as a failure only when elements were asked for, so a type with no
    // values does not fail the creation.
    return count == 0 || elements != nullptr;
}

template<class T>
void CopyValueElements(UInt32 sourceCount, const OffsetPtr<T>& source, UInt32 destinationCount, OffsetPtr<T>& destination)
{
    // Elements past the smaller count keep their old value in a longer destination.
    const UInt32 n = std::min(sourceCount, destinationCount);
    for (UInt32 i = 0; i < n; ++i)
        destination[i] = source[i];
}

// Copies the value of one type from a source index to a destination index.
bool CopyTypedValue(UInt32 type, const ValueArray& source, UInt32 from, ValueArray& destination, UInt32 to)
{
    switch (type)
    {
        case kKinemoVectorType: destination.m_VectorValues[to] = source.m_VectorValues[from]; return true;
        case kKinemoFloatType: destination.m_FloatValues[to] = source.m_FloatValues[from]; return true;
        case kKinemoIntType: destination.m_IntValues[to] = source.m_IntValues[from]; return true;
        case kKinemoBoolType: destination.m_BoolValues[to] = source.m_BoolValues[from]; return true;
        // A type code without storage copies nothing and reports it, so the caller does not mark
        // the value as written.
        default: return false;
    }
}
}  // namespace

// Works in two passes: it counts the constant's values per storage type, then allocates one array
// for each type.
ValueArray* CreateValueArray(const ValueArrayConstant* constant, KinemoAllocator& allocator)
{
    ValueArray* values = KinemoNewRecords<ValueArray>(&allocator, 1);
    if (values == nullptr)
        return nullptr;
    UInt32 bools = 0, ints = 0, floats = 0, vectors = 0;
    const UInt32 n = constant != nullptr ? constant->m_Count : 0;
    for (UInt32 i = 0; i < n; ++i)
        switch (constant->m_ValueArray[i].m_Type)
        {
            case kKinemoVectorType: ++vectors; break;
            case kKinemoFloatType: ++floats; break;
            case kKinemoIntType: ++ints; break;
            case kKinemoBoolType: ++bools; break;
            // Other type codes take no storage, so the four counts may add up to less than
            // m_Count.
            default: break;
        }
    values->m_BoolCount = bools;
    values->m_IntCount = ints;
    values->m_FloatCount = floats;
    values->m_VectorCount = vectors;
    if (!NewZeroValues(allocator, bools, values->m_BoolValues) || !NewZeroValues(allocator, ints, values->m_IntValues) ||
        !NewZeroValues(allocator, floats, values->m_FloatValues) || !NewZeroValues(allocator, vectors, values->m_VectorValues))
    {
        // A failure partway gives back the record and the arrays made so far, so the caller gets
        // either a complete ValueArray or null.
        DestroyValueArray(values, allocator);
        return nullptr;
    }
    return values;
}

void DestroyValueArray(ValueArray* values, KinemoAllocator& allocator)
{
    if (values == nullptr)
        return;
    allocator.Deallocate(values->m_BoolValues.Get());
    allocator.Deallocate(values->m_IntValues.Get());
    allocator.Deallocate(values->m_FloatValues.Get());
    allocator.Deallocate(values->m_VectorValues.Get());
    // The record goes last because the four array pointers are read from it.
    allocator.Deallocate(values);
}

void CopyValueArray(const ValueArray& source, ValueArray& destination)
{
    CopyValueElements(source.m_BoolCount, source.m_BoolValues, destination.m_BoolCount, destination.m_BoolValues);
    CopyValueElements(source.m_IntCount, source.m_IntValues, destination.m_IntCount, destination.m_IntValues);
    CopyValueElements(source.m_FloatCount, source.m_FloatValues, destination.m_FloatCount, destination.m_FloatValues);
    CopyValueElements(source.m_VectorCount, source.m_VectorValues, destination.m_VectorCount, destination.m_VectorValues);
}

// Linear search, so a lookup costs up to m_Count comparisons; among duplicate IDs the lowest index
// wins.
int FindValueIndex(const ValueArrayConstant* constant, UInt32 id)
{
    if (constant == nullptr)
        return -1;
    for (UInt32 i = 0; i < constant->m_Count; ++i)
        if (constant->m_ValueArray[i].m_ID == id)
            return int(i);
    return -1;
}

// The flags run parallel to the constant's values, so reset needs m_Count entries and may not be
// null when there are any. Both arrays must follow this constant's layout, since the same m_Index
// addresses each of them.
void ResetFloatValuesToDefaults(ValueArray& destination, const ValueArrayConstant& constant, const ValueArray& defaults,
                                const bool* reset)
{
    for (UInt32 i = 0; i < constant.m_Count; ++i)
    {
        const ValueConstant& v = constant.m_ValueArray[i];
        if (reset[i] && v.m_Type == kKinemoFloatType)
            destination.m_FloatValues[v.m_Index] = defaults.m_FloatValues[v.m_Index];
    }
}

void ValueArrayCopyByID(const ValueArrayConstant& sourceConstant, const ValueArray& source, const SInt32* indices,
                        UInt32 indexCount, const ValueArrayConstant& destinationConstant, ValueArray& destination,
                        float* weights)
{
    // Weights are indexed like the destination constant, one per value; clearing them first leaves
    // 0 on the values that no source reaches.
    if (weights != nullptr)
        std::fill(weights, weights + destinationConstant.m_Count, 0.0f);
    const UInt32 n = indices != nullptr ? indexCount : sourceConstant.m_Count;
    for (UInt32 k = 0; k < n; ++k)
    {
        // A negative index turns into a huge unsigned one (-1 becomes 4294967295) and is skipped
        // by the range check below.
        const UInt32 i = indices != nullptr ? UInt32(indices[k]) : k;
        if (i >= sourceConstant.m_Count)
            continue;
        const ValueConstant& from = sourceConstant.m_ValueArray[i];
        const int j = FindValueIndex(&destinationConstant, from.m_ID);
        if (j < 0)
            continue;
        const ValueConstant& to = destinationConstant.m_ValueArray[j];
        // The types are compared first, so the copy reads and writes the same kind of storage. The
        // two m_Index values may differ, as each belongs to its own constant's layout.
        if (to.m_Type != from.m_Type || !CopyTypedValue(from.m_Type, source, from.m_Index, destination, to.m_Index))
            continue;
        if (weights != nullptr)
            weights[j] = 1.0f;
    }
}

// The sum is not divided by the total weight, so it is a true average only when the leaf weights
// add up to 1. With no leaves, each float value of the destination becomes 0, not its default.
void ValueArrayWeightedAverageByID(UInt32 n, const ValueArrayConstant* const* leafConstants, const ValueArray* const* leaves,
                                   const float* leafWeights, const ValueArrayConstant& destinationConstant,
                                   const ValueArray& defaults, ValueArray& destination, float* weights)
{
    for (UInt32 i = 0; i < destinationConstant.m_Count; ++i)
    {
        const ValueConstant& v = destinationConstant.m_ValueArray[i];
        if (v.m_Type != kKinemoFloatType)
            continue;
        float sum = 0.0f, weightSum = 0.0f;
        for (UInt32 leaf = 0; leaf < n; ++leaf)
        {
            const int found = FindValueIndex(leafConstants[leaf], v.m_ID);
            const ValueConstant* own = found >= 0 ? &leafConstants[leaf]->m_ValueArray[found] : nullptr;
            // A leaf that lacks the ID, or holds it with another type, contributes the default at
            // its full weight. With weights 0.25 and 0.5, a first leaf value of 4 and a default of
            // 2 for the second, sum is 1 + 1 = 2 and weightSum 0.75.
            const float value = own != nullptr && own->m_Type == kKinemoFloatType ? leaves[leaf]->m_FloatValues[own->m_Index]
                                                                                 : defaults.m_FloatValues[v.m_Index];
            sum += leafWeights[leaf] * value;
            weightSum += leafWeights[leaf];
        }
        destination.m_FloatValues[v.m_Index] = sum;
        // Adds to what the entry already holds, so the caller decides the starting value.
        if (weights != nullptr)
            weights[i] += weightSum;
    }
}

// Destination and source share the constant's layout, while weights and flags run parallel to its
// values and are indexed by i, not by m_Index.
void ValueArrayBlendOverride(const ValueArrayConstant& constant, ValueArray& destination, const ValueArray& source, float w,
                             const float* weights, const bool* flags)
{
    for (UInt32 i = 0; i < constant.m_Count; ++i)
    {
        const ValueConstant& v = constant.m_ValueArray[i];
        if (v.m_Type != kKinemoFloatType || (flags != nullptr && !flags[i]))
            continue;
        const float f = w * (weights != nullptr ? weights[i] : 1.0f);
        float& d = destination.m_FloatValues[v.m_Index];
        // With w = 0.5 and a value weight of 0.5, f is 0.25, so a destination of 8 and a source of
        // 4 give 6 + 1 = 7. f is not clamped: 0 keeps the destination, 1 replaces it, and a value
        // outside that range extrapolates.
        d = (1.0f - f) * d + f * source.m_FloatValues[v.m_Index];
    }
}

void ValueArrayBlendAdditive(const ValueArrayConstant& constant, ValueArray& destination, const ValueArray& source, float w,
                             const float* weights, const bool* flags)
{
    for (UInt32 i = 0; i < constant.m_Count; ++i)
    {
        const ValueConstant& v = constant.m_ValueArray[i];
        // The same selection as in the override blend: non-float values and values with a cleared
        // flag stay as they are.
        if (v.m_Type != kKinemoFloatType || (flags != nullptr && !flags[i]))
            continue;
        // The source acts as an offset and the destination is not scaled down: 1 plus 0.5 x 0.5 x
        // 4 gives 2.
        destination.m_FloatValues[v.m_Index] += (weights != nullptr ? weights[i] : 1.0f) * w * source.m_FloatValues[v.m_Index];
    }
}

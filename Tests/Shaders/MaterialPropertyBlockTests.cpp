// Material property blocks: record offsets and value counts, clearing with kept capacity,
// independent copies, borrowed storage.
#include <gtest/gtest.h>
#include "Runtime/Shaders/MaterialPropertyBlock.h"

namespace
{
// A block is two parallel stores: a list of records and one flat float buffer. Each Add call
// appends a record whose offset is the buffer's length at that moment, then appends the values, so
// a property is read by taking its record's offset into the buffer. The tests check that layout,
// then what happens to the two stores when a block is cleared, copied, or laid over arrays it does
// not own.
const float kVector[4] = { 1, 2, 3, 4 };
// Elements run from 10 to 25, apart from the 0.5 and the 1 to 4 used by the other properties, so a
// value found in the buffer tells which element it is.
float Matrix(int i) { return 10.0f + float(i); }

// The order of the calls sets the layout the tests expect: the float at 0, the vector at 1 to 4,
// the matrix at 5 to 20, in all 1 + 4 + 16 = 21 values.
void AddFloatVectorMatrix(MaterialPropertyBlock& block)
{
    float matrix[16];
    for (int i = 0; i < 16; ++i)
        matrix[i] = Matrix(i);
    block.AddPropertyFloat(FastPropertyName("_F"), 0.5f);
    block.AddPropertyVector(FastPropertyName("_V"), kVector);
    block.AddPropertyMatrix(FastPropertyName("_M"), matrix);
}
}

TEST(MaterialPropertyBlock, FloatVectorAndMatrixTakeConsecutiveValues)
{
    MaterialPropertyBlock block;
    AddFloatVectorMatrix(block);
    ASSERT_EQ(block.GetPropertyCount(), 3u);
    EXPECT_EQ(block.GetBufferSize(), 21u);
    const MaterialPropertyBlock::Property* p = block.GetPropertiesBegin();
    // Each offset is the sum of the sizes before it: 0, then 0 + 1, then 1 + 4.
    struct { int offset, rows, cols; } expected[] = { { 0, 1, 1 }, { 1, 1, 4 }, { 5, 4, 4 } };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(p[i].offset, expected[i].offset);
        EXPECT_EQ(p[i].rows, expected[i].rows);
        EXPECT_EQ(p[i].cols, expected[i].cols);
        EXPECT_EQ(p[i].arraySize, 1);
    }
    EXPECT_EQ(p[0].name, FastPropertyName("_F"));
    const float* v = block.GetBufferBegin();
    EXPECT_EQ(v[0], 0.5f);
    EXPECT_EQ(v[1], 1.0f);
    // The vector's last component, directly followed by the matrix's first element at index 5:
    // nothing is padded between properties.
    EXPECT_EQ(v[4], 4.0f);
    EXPECT_EQ(v[5], 10.0f);
    // Matrix element 15 sits at 5 + 15 = 20 and holds 10 + 15 = 25.
    EXPECT_EQ(v[20], 25.0f);
}

TEST(MaterialPropertyBlock, SamePropertyTwiceKeepsBothRecordsInOrder)
{
    MaterialPropertyBlock block;
    block.AddPropertyFloat(FastPropertyName("_F"), 1.0f);
    block.AddPropertyFloat(FastPropertyName("_F"), 2.0f);
    // Adding does not look for an earlier record of the same name, so the second call appends
    // instead of replacing the first value.
    ASSERT_EQ(block.GetPropertyCount(), 2u);
    EXPECT_EQ(block.GetBufferBegin()[block.GetPropertiesBegin()[0].offset], 1.0f);
    EXPECT_EQ(block.GetBufferBegin()[block.GetPropertiesBegin()[1].offset], 2.0f);
}

TEST(MaterialPropertyBlock, ClearKeepsCapacityAndStartsAtOffsetZero)
{
    MaterialPropertyBlock block;
    AddFloatVectorMatrix(block);
    const size_t propertyCapacity = block.GetPropertyCapacity();
    const size_t bufferCapacity = block.GetBufferCapacity();
    // Taken before Clear so that the last check can show the next values landing in the same
    // memory: 4 floats fit easily where 21 were.
    const float* storage = block.GetBufferBegin();
    block.Clear();
    EXPECT_EQ(block.GetPropertyCount(), 0u);
    EXPECT_EQ(block.GetBufferSize(), 0u);
    EXPECT_EQ(block.GetPropertyCapacity(), propertyCapacity);
    EXPECT_EQ(block.GetBufferCapacity(), bufferCapacity);
    block.AddPropertyVector(FastPropertyName("_V"), kVector);
    EXPECT_EQ(block.GetPropertiesBegin()[0].offset, 0);
    EXPECT_EQ(block.GetBufferBegin(), storage);
}

TEST(MaterialPropertyBlock, CopyIsIndependentOfItsSource)
{
    MaterialPropertyBlock source;
    AddFloatVectorMatrix(source);
    MaterialPropertyBlock copy;
    // Assigned to an existing block on purpose, to run the assignment operator; the next line
    // covers the copy constructor.
    copy = source;
    MaterialPropertyBlock constructed(source);
    // Changing the source afterwards would expose shared storage: the copies would then show one
    // record and 7.0 at index 0 instead of three records and 0.5.
    source.Clear();
    source.AddPropertyFloat(FastPropertyName("_Other"), 7.0f);
    for (const MaterialPropertyBlock* block : { &copy, &constructed })
    {
        ASSERT_EQ(block->GetPropertyCount(), 3u);
        EXPECT_EQ(block->GetBufferSize(), 21u);
        EXPECT_EQ(block->GetBufferBegin()[0], 0.5f);
        EXPECT_EQ(block->GetPropertiesBegin()[2].name, FastPropertyName("_M"));
    }
}

TEST(MaterialPropertyBlock, BorrowedStorageIsNeitherFreedNorOverwritten)
{
    // The arrays live outside the inner scopes, so they can be checked once both borrowing blocks
    // are destroyed.
    MaterialPropertyBlock::Property records[1] = { { FastPropertyName("_F"), 1, 1, 1, 0 } };
    float values[1] = { 3.0f };
    {
        MaterialPropertyBlock borrowed(records, 1, values, 1);
        EXPECT_FALSE(borrowed.OwnsStorage());
        EXPECT_EQ(borrowed.GetBufferBegin(), values);
        MaterialPropertyBlock other;
        other.AddPropertyFloat(FastPropertyName("_G"), 9.0f);
        borrowed = other; // takes storage of its own
        EXPECT_TRUE(borrowed.OwnsStorage());
        EXPECT_EQ(borrowed.GetBufferBegin()[0], 9.0f);
    }
    {
        // Borrowing the same arrays again relies on the first block having left them as they were.
        MaterialPropertyBlock borrowed(records, 1, values, 1);
        // The borrowed arrays have room for one entry, so the append has to move to new storage
        // and bring the old value along: 3.0 stays at index 0 and 4.0 makes the size 2.
        borrowed.AddPropertyFloat(FastPropertyName("_G"), 4.0f); // grows into its own storage
        EXPECT_EQ(borrowed.GetBufferSize(), 2u);
        EXPECT_EQ(borrowed.GetBufferBegin()[0], 3.0f);
    }
    // The borrowed memory is intact (destroying the blocks freed nothing of it).
    EXPECT_EQ(values[0], 3.0f);
    EXPECT_EQ(records[0].name, FastPropertyName("_F"));
}

/*
 * Checks how a Remapper maps pairs of file index and path ID to instance IDs and back. Each test
 * builds its own Remapper, so the exact IDs can be predicted: a new mapping gets the highest ID so
 * far plus 2. The tests also cover the node pool behind the two maps, a preallocated range whose
 * IDs are calculated rather than stored, and the removal of all mappings of one file.
 */
#include "Runtime/Serialize/Remapper.h"
#include "Tests/Serialize/PersistentManager/PersistentManagerTestEnvironment.h"

TEST(Remapper, HandsOutEvenIDsAndRemovesThem)
{
    Remapper remapper;
    // The count starts from 0, so the first two pairs get 2 and 4, and asking for a known pair
    // again returns its old ID.
    EXPECT_EQ(remapper.GetOrCreateInstanceID(FileObjectIdentifier(0, 1)), 2);
    EXPECT_EQ(remapper.GetOrCreateInstanceID(FileObjectIdentifier(0, 5)), 4);
    EXPECT_EQ(remapper.GetOrCreateInstanceID(FileObjectIdentifier(0, 1)), 2);
    // A negative file index stands for no object: it gives 0 and uses up no ID.
    EXPECT_EQ(remapper.GetOrCreateInstanceID(FileObjectIdentifier(-1, 1)), 0);
    FileObjectIdentifier id;
    ASSERT_TRUE(remapper.InstanceIDToFileObjectIdentifier(4, id));
    EXPECT_EQ(id, FileObjectIdentifier(0, 5));
    EXPECT_FALSE(remapper.InstanceIDToFileObjectIdentifier(6, id));
    // A failed lookup overwrites the output with the empty identifier, so the result of the
    // previous lookup does not survive in it.
    EXPECT_EQ(id, FileObjectIdentifier(-1, 0));
    remapper.Remove(100);  // unknown: nothing
    remapper.Remove(2);
    EXPECT_FALSE(remapper.InstanceIDToFileObjectIdentifier(2, id));
    // Freed IDs are not reused. The pair that had 2 now gets 6, the next after 4.
    EXPECT_EQ(remapper.GetOrCreateInstanceID(FileObjectIdentifier(0, 1)), 6);

    // After the managers are loaded the highest ID is raised to 10000.
    remapper.m_HighestInstanceID = 10000;
    EXPECT_EQ(remapper.GetOrCreateInstanceID(FileObjectIdentifier(3, 1)), 10002);
}

// Both maps take their nodes from the remapper's pool: two blocks per mapping, given back and
// taken again when a mapping is removed and another made.
TEST(Remapper, TheMapsTakeTheirNodesFromTheRemappersPool)
{
    Remapper remapper;
    EXPECT_EQ(remapper.GetPool().GetBubbleCount(), 0u);
    const int mappings = 1000;
    for (int pathID = 1; pathID <= mappings; ++pathID)
        remapper.GetOrCreateInstanceID(FileObjectIdentifier(0, pathID));
    const size_t blocksPerBubble = size_t(remapper.GetPool().GetBlocksPerBubble());
    ASSERT_GT(blocksPerBubble, 0u);
    EXPECT_EQ(16384u / size_t(remapper.GetPool().GetBlockSize()), blocksPerBubble);
    // Rounds up the bubbles needed for two nodes per mapping: at 100 blocks per bubble, (2000 +
    // 99) / 100 gives 20.
    const size_t bubbles = (2 * mappings + blocksPerBubble - 1) / blocksPerBubble;
    EXPECT_EQ(remapper.GetPool().GetBubbleCount(), bubbles);
    for (int id = 2; id <= 2 * 100; id += 2)
        remapper.Remove(id);
    // File index 1 makes these pairs new, so 100 mappings are really added. They need the 200
    // blocks that removing IDs 2 to 200 gave back, and the pool does not grow.
    for (int pathID = 1; pathID <= 100; ++pathID)
        remapper.GetOrCreateInstanceID(FileObjectIdentifier(1, pathID));
    EXPECT_EQ(remapper.GetPool().GetBubbleCount(), bubbles);
}

TEST(Remapper, PreallocatedRangeBypassesTheMaps)
{
    Remapper remapper;
    remapper.m_HighestInstanceID = 10012;
    remapper.m_PreallocatedStart = 10002;
    remapper.m_PreallocatedEnd = 10012;
    remapper.m_PreallocatedFileIndex = 7;
    // Inside the range the ID is the start plus twice the path ID: 10002 + 2 * 3 = 10008. The
    // reverse lookup undoes the same sum.
    EXPECT_EQ(remapper.GetOrCreateInstanceID(FileObjectIdentifier(7, 3)), 10008);
    FileObjectIdentifier id;
    ASSERT_TRUE(remapper.InstanceIDToFileObjectIdentifier(10008, id));
    EXPECT_EQ(id, FileObjectIdentifier(7, 3));
    EXPECT_FALSE(remapper.InstanceIDToFileObjectIdentifier(10014, id));
    // File index 8 is not the preallocated one, so the pair goes through the maps and gets the
    // highest ID, 10012, plus 2.
    EXPECT_EQ(remapper.GetOrCreateInstanceID(FileObjectIdentifier(8, 3)), 10014);
    ASSERT_TRUE(remapper.InstanceIDToFileObjectIdentifier(10014, id));
    EXPECT_EQ(id, FileObjectIdentifier(8, 3));
    std::vector<int> removed;
    remapper.RemoveCompleteSerializedFileIndex(7, removed);  // the range has no map entries
    EXPECT_TRUE(removed.empty());
}

TEST(Remapper, RemoveCompleteFileTakesOnlyThatFileInPathOrder)
{
    Remapper remapper;
    // The calls hand out 2, 4, 6, 8 and 10, so a is 2, b is 6 and c is 10. Path IDs 100 in file 4
    // and -100 in file 6 sort directly before and after file 5, where a wrong range limit would
    // take them too.
    const int a = remapper.GetOrCreateInstanceID(FileObjectIdentifier(5, 9));
    remapper.GetOrCreateInstanceID(FileObjectIdentifier(4, 100));
    const int b = remapper.GetOrCreateInstanceID(FileObjectIdentifier(5, -3));
    remapper.GetOrCreateInstanceID(FileObjectIdentifier(6, -100));
    const int c = remapper.GetOrCreateInstanceID(FileObjectIdentifier(5, 2));
    std::vector<int> removed;
    remapper.RemoveCompleteSerializedFileIndex(5, removed);
    // The removed IDs come in order of path ID, -3, 2 and 9, not in the order they were created.
    EXPECT_EQ(removed, (std::vector<int>{b, c, a}));
    FileObjectIdentifier id;
    EXPECT_FALSE(remapper.InstanceIDToFileObjectIdentifier(a, id));
    EXPECT_TRUE(remapper.InstanceIDToFileObjectIdentifier(2 + 2, id));
    EXPECT_EQ(id, FileObjectIdentifier(4, 100));
    EXPECT_EQ(remapper.GetOrCreateInstanceID(FileObjectIdentifier(6, -100)), 8);
}

// Transfer utilities over objects: bytes round trip, copying, type trees of
// classes, reference collection and the remapper's flag stack.
#include "Runtime/BaseClasses/GlobalGameManager.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Tests/Serialize/SerializeTestEnvironment.h"

using SerializeTestClasses::Material;
using SerializeTestClasses::Mesh;

namespace
{
// The cast holds because Produce is given T's own class ID, which RegisterTestClasses has
// registered. The caller has to release the result with DestroySingleObject.
template<class T>
T* Make()
{
    return static_cast<T*>(Object::Produce(T::GetClassIDStatic()));
}
}

TEST(TransferUtility, ObjectBytesRoundTripAndCopy)
{
    Mesh* a = Make<Mesh>();
    a->SetName("Cube");
    a->m_VertexCount = 3;
    a->m_Positions = {1, 2, 3};
    ByteArray data;
    WriteObjectToBytes(a, data);
    EXPECT_EQ(data.size(), size_t(4 + 4 + 4 + 4 + 12)) << "name (4 + 4), count, positions (4 + 12)";
    Mesh* b = Make<Mesh>();
    ReadObjectFromBytes(b, data);
    EXPECT_STREQ(b->GetName(), "Cube");
    EXPECT_EQ(b->m_Positions, a->m_Positions);

    Mesh* c = Make<Mesh>();
    CopySerialized(*a, *c);
    EXPECT_STREQ(c->GetName(), "Cube");
    EXPECT_EQ(c->m_VertexCount, 3);

    // A Material as target for a Mesh: the type mismatch is logged, no field changes, and
    // awakeCount stays 0 because AwakeFromLoad is not reached.
    Material* m = Make<Material>();
    m->m_Shininess = 4;
    LogCapture log;
    CopySerialized(*a, *m);
    EXPECT_NE(log.Take().find("Source and Destination Types do not match"), std::string::npos);
    EXPECT_EQ(m->m_Shininess, 4);
    EXPECT_EQ(m->awakeCount, 0);
    DestroySingleObject(a);
    DestroySingleObject(b);
    DestroySingleObject(c);
    DestroySingleObject(m);
}

TEST(TransferUtility, TypeTreesOfClasses)
{
    Mesh* mesh = Make<Mesh>();
    TypeTree tree;
    BuildTypeTreeOf(*mesh, tree);
    EXPECT_EQ(tree.m_Name, "Base");
    EXPECT_EQ(tree.m_Type, "Mesh");
    // The inherited name, the count and the positions, in the order of Mesh::Transfer.
    ASSERT_EQ(tree.m_Children.size(), 3u);
    EXPECT_EQ(tree.m_Children.front().m_Name, "m_Name");
    // Masked, so that other flags on the name do not matter to the test.
    EXPECT_EQ(tree.m_Children.front().m_MetaFlag & kMetaHidden, kMetaHidden);
    EXPECT_GT(tree.m_Children.back().m_ByteOffset, 0);

    Object* manager = Object::Produce(CLASS_TagManager);
    ASSERT_NE(manager, nullptr);
    TypeTree mt;
    BuildTypeTreeOf(*manager, mt);
    EXPECT_EQ(mt.m_Type, "TagManager");
    // This manager transfers no fields in the tree, so just the root node with its type name
    // remains.
    EXPECT_TRUE(mt.m_Children.empty());
    DestroySingleObject(mesh);
    DestroySingleObject(manager);
}

TEST(TransferUtility, CollectReferencedObjectsFollowsOnlyFollowedReferencesAndStopsOnCycles)
{
    Material* a = Make<Material>();
    Material* b = Make<Material>();
    Material* c = Make<Material>();
    // a and b refer to each other, so a walk that did not remember visited objects would not end.
    // c hangs on the unflagged reference and must stay out, while the starting object itself
    // belongs to the result.
    a->m_Followed = PPtr<Object>(b);
    b->m_Followed = PPtr<Object>(a);
    a->m_NotFollowed = PPtr<Object>(c);
    std::set<int> ids;
    CollectReferencedObjects(a, ids);
    EXPECT_EQ(ids, (std::set<int>{a->GetInstanceID(), b->GetInstanceID()}));
    DestroySingleObject(a);
    DestroySingleObject(b);
    DestroySingleObject(c);
}

TEST(RemapPPtrTransfer, MetaFlagStackAndReadFlag)
{
    RemapPPtrTransfer t(0, false);
    // Nested flags combine: 0x40 and then 0x1 give 0x41, and each pop brings back the value from
    // before its push.
    t.PushMetaFlag(0x40);
    t.PushMetaFlag(0x1);
    EXPECT_EQ(t.GetCurrentMetaFlags(), 0x41);
    t.PopMetaFlag();
    EXPECT_EQ(t.GetCurrentMetaFlags(), 0x40);
    t.PopMetaFlag();
    EXPECT_EQ(t.GetCurrentMetaFlags(), 0);

    // Records the IDs it is asked about and answers with a recognisable one, 100 higher.
    struct Replace : GenerateIDFunctor
    {
        std::vector<int> seen;
        int GenerateInstanceID(int id, int) override { seen.push_back(id); return id + 100; }
    } functor;
    Material* m = Make<Material>();
    m->m_NotFollowed = PPtr<Object>(6);
    // With false as second argument the functor is still called for both references, but its
    // answers are dropped and 6 stays 6.
    RemapPPtrTransfer keep(0, false);
    keep.SetGenerateIDFunctor(&functor);
    m->VirtualRedirectTransfer(keep);
    EXPECT_EQ(functor.seen, (std::vector<int>{0, 6})) << "a null pointer reaches the functor as 0";
    EXPECT_EQ(m->m_NotFollowed.GetInstanceID(), 6);
    // With true the answers are stored: 6 becomes 106, and the null reference becomes 100, since a
    // null ID is replaced like any other.
    RemapPPtrTransfer write(0, true);
    write.SetGenerateIDFunctor(&functor);
    m->VirtualRedirectTransfer(write);
    EXPECT_EQ(m->m_NotFollowed.GetInstanceID(), 106);
    EXPECT_EQ(m->m_Followed.GetInstanceID(), 100);
    DestroySingleObject(m);
}

namespace
{
struct ImmediateHolder
{
    ImmediatePtr<Object> p;
    template<class T> void Transfer(T& t) { t.Transfer(p, "p"); }
};
struct AddTen : GenerateIDFunctor
{
    int GenerateInstanceID(int id, int) override { return id + 10; }
};
}

TEST(RemapPPtrTransfer, ImmediatePtrGivesItsObjectsIDAndReceivesAnUnresolvedID)
{
    Material* target = Make<Material>();
    ImmediateHolder holder;
    // The holder starts out with a direct pointer, so the transfer must first obtain the ID from
    // the object.
    holder.p.SetPointer(target);
    AddTen functor;
    RemapPPtrTransfer transfer(kTransferCopyObject, true);
    transfer.SetGenerateIDFunctor(&functor);
    holder.Transfer(transfer);
    // Afterwards the holder keeps a bare ID, target's plus 10, and no pointer; the test does not
    // need an object with that ID to exist.
    EXPECT_FALSE(holder.p.IsResolved());
    EXPECT_EQ(holder.p.GetInstanceID(), target->GetInstanceID() + 10);
    DestroySingleObject(target);
}

/*
 * Checks a transform hierarchy through small trees of game objects: scale classification,
 * parenting, world and local conversion, change messages, path lookup and repair of loaded data.
 * The fixture registers the listener handlers first, builds objects through Make and destroys the
 * trees by their roots at the end. Results are compared with hand-computed values, with a second
 * route through the same class, or with a double-precision reference. Several tests fill the
 * matrix cache before a change, so a missed invalidation shows up as an old matrix.
 */
#include <cmath>
#include <limits>
#include <gtest/gtest.h>
#include "Runtime/Graphics/Transform.h"
#include "Tests/BaseClasses/ObjectTestEnvironment.h"
#include "Tests/BaseClasses/SceneTestSupport.h"

namespace
{
// Owns the trees of a test through their roots. A listed object must not sit below another listed
// one at tear-down, since the upper one already takes its whole hierarchy along.
class TransformTest : public testing::Test
{
protected:
    void SetUp() override { TestListener::RegisterHandlers(); }
    void TearDown() override
    {
        for (Vorna::GameObject* go : m_Roots)
            DestroyHierarchy(go);
    }
    // Only an object made without a parent is listed for tear-down; a child is destroyed with the
    // hierarchy it was made in.
    Transform* Make(const char* name, Transform* parent = nullptr)
    {
        Vorna::GameObject* go = MakeGameObject(name, parent);
        if (parent == nullptr)
            m_Roots.push_back(go);
        return go->QueryComponentExactType<Transform>();
    }
    std::vector<Vorna::GameObject*> m_Roots;
};

// Double-precision reference: p' = R(q) (s * p) + t.
struct DVec { double x, y, z; };
// Rotates v by q, which must have unit length. With q a quarter turn about z (z = w = 0.7071) and
// v = (1, 0, 0), c1 is (0, 0.7071, 0) and c2 is (-0.5, 0, 0), so the result is (1 - 1, 2 * 0.5, 0)
// = (0, 1, 0).
DVec RotateD(const Quaternionf& q, const DVec& v)
{
    // Widened to double before any product, so rounding in the reference stays far below the float
    // error being measured.
    const double x = q.x, y = q.y, z = q.z, w = q.w;
    // v + 2w (u x v) + 2 u x (u x v)
    const DVec c1 = {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x};
    const DVec c2 = {y * c1.z - z * c1.y, z * c1.x - x * c1.z, x * c1.y - y * c1.x};
    return {v.x + 2 * (w * c1.x + c2.x), v.y + 2 * (w * c1.y + c2.y), v.z + 2 * (w * c1.z + c2.z)};
}
}

TEST_F(TransformTest, LocalTypeOfScales)
{
    struct Case { Vector3f scale; int type; };
    // The type is a set of bits: 1 for uniform scale, 2 for non-uniform, 4 for an odd number of
    // negative components. 1.00005 is close enough to 1 to count as no scale. Three equal
    // negatives give 2 + 4 = 6 rather than uniform, while two negatives cancel and leave 2.
    const Case cases[] = {
        {Vector3f(1.00005f, 1, 1), 0}, {Vector3f(2, 2, 2), 1}, {Vector3f(-2, -2, -2), 6},
        {Vector3f(1, 2, 1), 2},        {Vector3f(-1, 2, 1), 6}, {Vector3f(-1, -1, 2), 2},
    };
    Transform* t = Make("T");
    for (const Case& c : cases)
    {
        t->SetLocalScale(c.scale);
        EXPECT_EQ(c.type, int(t->GetInternalTransformType())) << c.scale.x << " " << c.scale.y << " " << c.scale.z;
    }
}

TEST_F(TransformTest, TwoMirrorsCancelInTheCombinedType)
{
    Transform* parent = Make("P");
    Transform* child = Make("C", parent);
    parent->SetLocalScale(Vector3f(-2, -2, -2));
    child->SetLocalScale(Vector3f(-2, -2, -2));
    Matrix4x4f m;
    // Both levels carry the mirror bit, and combining them clears it as an even count of mirrors.
    // The non-uniform bit stays set, although the product is a uniform 4.
    EXPECT_EQ(kNonUniformScaleTransform, child->CalculateTransformMatrix(m));
    EXPECT_EQ(kNonUniformScaleTransform | kOddNegativeScaleTransform, int(parent->CalculateTransformMatrix(m)));
    Matrix4x4f iterative;
    // Without this the iterative walk could answer from the matrix the call above left in the
    // cache.
    child->SetCacheDirty();
    EXPECT_EQ(kNonUniformScaleTransform, child->CalculateTransformMatrixIterative(iterative));
    // (-2)(-2) = 4 on the diagonal: the mirrors cancel in the matrix too.
    EXPECT_FLOAT_EQ(4.0f, iterative.Get(0, 0));
}

TEST_F(TransformTest, SetParentRefusesItselfAndDescendants)
{
    Transform* a = Make("A");
    Transform* b = Make("B", a);
    Transform* c = Make("C", b);
    // c is a grandchild of a, so accepting it would close the loop a, b, c, a and walks up the
    // parents would never end. The checks below make sure a refused call has left the links as
    // they were on both sides.
    EXPECT_FALSE(a->SetParent(c));
    EXPECT_FALSE(a->SetParent(a));
    EXPECT_EQ(nullptr, a->GetParent());
    EXPECT_EQ(1, a->GetChildrenCount());
    EXPECT_EQ(b, c->GetParent());
    EXPECT_EQ(0, c->GetChildrenCount());
}

TEST_F(TransformTest, SetParentKeepsTheWorldPoseOnlyWhenAsked)
{
    Transform* p = Make("P");
    // Both transforms use uniform scales, so the relative pose has no shear and can be held
    // exactly by position, rotation and scale.
    p->SetLocalTRS(Vector3f(1, 2, 3), EulerToQuaternion(Vector3f(0.3f, 0.2f, 0.1f)), Vector3f(2, 2, 2));
    Transform* t = Make("T");
    t->SetLocalTRS(Vector3f(-4, 0.5f, 7), EulerToQuaternion(Vector3f(0.5f, -0.4f, 1.0f)), Vector3f(3, 3, 3));
    const Vector3f position = t->GetPosition();
    const Quaternionf rotation = t->GetRotation();
    const Vector3f scale = t->GetWorldScaleLossy();

    ASSERT_TRUE(t->SetParent(p, Transform::kWorldPositionStays));
    EXPECT_EQ(p, t->GetParent());
    const Vector3f p2 = t->GetPosition();
    EXPECT_NEAR(position.x, p2.x, 1e-4f);
    EXPECT_NEAR(position.y, p2.y, 1e-4f);
    EXPECT_NEAR(position.z, p2.z, 1e-4f);
    // A quaternion and its negative describe the same rotation, so the sign of the dot product is
    // dropped.
    EXPECT_NEAR(1.0f, std::fabs(Dot(rotation, t->GetRotation())), 1e-5f);
    const Vector3f s2 = t->GetWorldScaleLossy();
    EXPECT_NEAR(scale.x, s2.x, 1e-4f);
    EXPECT_NEAR(scale.z, s2.z, 1e-4f);
    EXPECT_NEAR(1.5f, t->GetLocalScale().x, 1e-5f);  // 3 / 2

    // Without the option the local values stay and the world pose follows the parent.
    const Vector3f local = t->GetLocalPosition();
    // Option 0 leaves out kWorldPositionStays. With no parent, world and local position are the
    // same, hence the exact comparison. It also makes t a root again, as the list used by
    // tear-down expects.
    ASSERT_TRUE(t->SetParent(nullptr, 0));
    EXPECT_EQ(local.x, t->GetLocalPosition().x);
    EXPECT_EQ(local.x, t->GetPosition().x);
}

TEST_F(TransformTest, HierarchyCannotChangeWhileItsParentIsBeingDeactivated)
{
    Transform* p = Make("P");
    Transform* c = Make("C", p);
    TestListener* listener = NewTestObject<TestListener>();
    c->GetGameObject().AddComponentInternal(listener);
    // Starts as true so that the false checked below can only come from the SetParent call inside
    // the callback.
    bool result = true;
    // Runs while p is being deactivated, which is the moment the parent's list of children must
    // not change. The call has to fail and log, and c has to stay where it was.
    listener->onDeactivate = [&] { result = c->SetParent(nullptr); };
    LogCapture log;
    p->GetGameObject().Deactivate();
    EXPECT_NE(std::string::npos,
              log.Take().find("Cannot change GameObject hierarchy while activating or deactivating the parent."));
    EXPECT_FALSE(result);
    EXPECT_EQ(p, c->GetParent());
}

TEST_F(TransformTest, FortyLevelChainMatchesTheDoublePrecisionProduct)
{
    // Rotation together with a slightly uneven scale adds shear level by level, so the deep matrix
    // matches the reference only if every level is multiplied in the right order.
    const Quaternionf q = NormalizeSafe(Quaternionf(0.05f, 0.1f, -0.02f, 1.0f));
    const Vector3f step(0.5f, 1.0f, -0.25f);
    const Vector3f scale(1.01f, 0.99f, 1.02f);
    std::vector<Transform*> chain;
    Transform* parent = nullptr;
    for (int i = 0; i < 40; ++i)
    {
        Transform* t = Make(("L" + std::to_string(i)).c_str(), parent);
        t->SetLocalTRS(step, q, scale);
        chain.push_back(t);
        parent = t;
    }
    // Expected origin and x axis of the deepest transform, level by level from the bottom up.
    DVec origin = {0, 0, 0}, axis = {1, 0, 0};
    // Each pass takes the point from one level's space to its parent's: scale, rotate, then
    // translate. The first pass turns (0, 0, 0) into step itself, (0.5, 1, -0.25). The axis is a
    // direction and so gets no translation.
    for (int i = 39; i >= 0; --i)
    {
        const DVec so = {origin.x * scale.x, origin.y * scale.y, origin.z * scale.z};
        const DVec sa = {axis.x * scale.x, axis.y * scale.y, axis.z * scale.z};
        const DVec ro = RotateD(q, so);
        origin = {ro.x + step.x, ro.y + step.y, ro.z + step.z};
        axis = RotateD(q, sa);
    }
    const Matrix4x4f m = chain.back()->GetLocalToWorldMatrix();
    // A thousandth of the distance from the world origin, because float error in the position
    // grows with its size.
    const double tolerance = 1e-3 * std::sqrt(origin.x * origin.x + origin.y * origin.y + origin.z * origin.z);
    EXPECT_NEAR(origin.x, m.Get(0, 3), tolerance);
    EXPECT_NEAR(origin.y, m.Get(1, 3), tolerance);
    EXPECT_NEAR(origin.z, m.Get(2, 3), tolerance);
    // Column 0 of the matrix is the image of the local x axis, scale included; column 3 above is
    // the translation.
    EXPECT_NEAR(axis.x, m.Get(0, 0), 1e-3);
    EXPECT_NEAR(axis.y, m.Get(1, 0), 1e-3);
    EXPECT_NEAR(axis.z, m.Get(2, 0), 1e-3);
    // The walk without matrices agrees.
    const Vector3f p = chain.back()->GetPosition();
    EXPECT_NEAR(origin.x, p.x, tolerance);
    // A middle transform was cached on the way and a cached read gives the same matrix.
    const Matrix4x4f again = chain.back()->GetLocalToWorldMatrix();
    // Compared byte by byte: a cached read has to return the stored matrix, not one recomputed
    // with different rounding.
    EXPECT_EQ(0, std::memcmp(m.m_Data, again.m_Data, sizeof(m.m_Data)));
}

TEST_F(TransformTest, ChangeMasksReachListeners)
{
    Transform* p = Make("P");
    Transform* c = Make("C", p);
    TestListener* parentListener = NewTestObject<TestListener>();
    TestListener* childListener = NewTestObject<TestListener>();
    p->GetGameObject().AddComponentInternal(parentListener);
    c->GetGameObject().AddComponentInternal(childListener);

    p->SetLocalPosition(Vector3f(1, 0, 0));
    p->SetLocalRotation(EulerToQuaternion(Vector3f(0, 1, 0)));
    p->SetLocalScale(Vector3f(2, 2, 2));
    // The three entries follow the three setters. A position change sends 1 and a rotation 2; the
    // scale change sends 11, which is 8 + 2 + 1.
    EXPECT_EQ((std::vector<int>{1, 2, 11}), parentListener->masks);
    // The rotation arrives here as 3, not 2, because turning the parent also moves the child.
    EXPECT_EQ((std::vector<int>{1, 3, 11}), childListener->masks);

    // The listener appends to its list, so the earlier masks have to go before the next one is
    // checked.
    childListener->masks.clear();
    ASSERT_TRUE(c->SetParent(nullptr, 0));
    // Changing the parent sends a single message: 43 is the 11 of a scale change plus 32.
    EXPECT_EQ((std::vector<int>{43}), childListener->masks);
    // A game object without listeners gets no message but its cache is invalidated.
    Transform* quiet = Make("Q");
    Matrix4x4f m;
    // Fills the cache with the old matrix. If the setter did not invalidate it, the last check
    // would read 0 instead of 5.
    quiet->CalculateTransformMatrix(m);
    quiet->SetChangedFlag(false);
    quiet->SetLocalPosition(Vector3f(5, 0, 0));
    EXPECT_TRUE(quiet->GetChangedFlag());
    EXPECT_EQ(5.0f, quiet->GetLocalToWorldMatrix().Get(0, 3));
}

// The parent takes no message itself; its children still hear of its changes and are marked.
TEST_F(TransformTest, AParentWithoutListenersPassesChangesToItsChildren)
{
    Transform* p = Make("P");
    Transform* listening = Make("L", p);
    Transform* quiet = Make("Q", p);
    TestListener* listener = NewTestObject<TestListener>();
    listening->GetGameObject().AddComponentInternal(listener);
    Matrix4x4f m;
    // Caches the matrix of the child without a listener, so the last check proves that the
    // parent's change reached it.
    quiet->CalculateTransformMatrix(m);
    p->SetChangedFlag(false);
    listening->SetChangedFlag(false);
    quiet->SetChangedFlag(false);

    // p has no parent, so the world position is also its local one. The listening child gets
    // exactly one message, with the position bit.
    p->SetPosition(Vector3f(0, 3, 0));
    EXPECT_EQ((std::vector<int>{1}), listener->masks);
    EXPECT_TRUE(p->GetChangedFlag());
    EXPECT_TRUE(listening->GetChangedFlag());
    EXPECT_TRUE(quiet->GetChangedFlag());
    EXPECT_EQ(3.0f, quiet->GetLocalToWorldMatrix().Get(1, 3));
}

TEST_F(TransformTest, FindByPath)
{
    Transform* root = Make("Root");
    Transform* a = Make("A", root);
    Transform* b = Make("B", root);
    Transform* grandchild = Make("G", a);
    EXPECT_EQ(b, FindRelativeTransformWithPath(*a, "../B"));
    EXPECT_EQ(grandchild, FindRelativeTransformWithPath(*root, "A/G"));
    EXPECT_EQ(root, FindRelativeTransformWithPath(*a, ".."));
    // Going up from a root ends the search with null rather than staying at the root.
    EXPECT_EQ(nullptr, FindRelativeTransformWithPath(*root, ".."));
    EXPECT_EQ(nullptr, FindRelativeTransformWithPath(*root, "A/X"));
    // A name has to match as a whole: "AA" does not find "A" by its first letter.
    EXPECT_EQ(nullptr, FindRelativeTransformWithPath(*root, "AA"));
    // A leading slash starts at the top whatever transform is passed, so the path begins with the
    // root's own name.
    EXPECT_EQ(grandchild, FindRelativeTransformWithPath(*b, "/Root/A/G"));
    // Each "A/.." pair nests two calls: 1001 pairs pass the limit of 2000.
    std::string deep;
    // Without the limit this path would resolve to B, so the null below comes from the depth
    // alone: 1001 pairs make 2002 nested calls.
    for (int i = 0; i < 1001; ++i)
        deep += "A/../";
    deep += "B";
    EXPECT_EQ(nullptr, FindRelativeTransformWithPath(*root, deep.c_str()));
    // Each "A/../" is 5 characters long, so this drops 10 pairs. The 991 left make 1982 calls,
    // within the limit, and the path resolves again.
    EXPECT_EQ(b, FindRelativeTransformWithPath(*root, deep.substr(5 * 10).c_str()));
}

TEST_F(TransformTest, CheckConsistencyClearsValuesThatAreNotFinite)
{
    Transform* t = Make("T");
    const float inf = std::numeric_limits<float>::infinity();
    // The checks below show that position is repaired per component: infinity and NaN become 0,
    // while the finite 2 in between is kept.
    t->SetLocalPositionWithoutNotification(Vector3f(inf, 2, std::nanf("")));
    // A quaternion of zero length can't be normalized to a rotation, so it is replaced by
    // identity.
    t->SetLocalRotationWithoutNotification(Quaternionf(0, 0, 0, 0));
    t->CheckConsistency();
    EXPECT_EQ(0.0f, t->GetLocalPosition().x);
    EXPECT_EQ(2.0f, t->GetLocalPosition().y);
    EXPECT_EQ(0.0f, t->GetLocalPosition().z);
    EXPECT_EQ(Quaternionf::identity(), t->GetLocalRotation());
}

TEST_F(TransformTest, ParentCycleFromAFileIsBrokenAndLogged)
{
    // Two transforms whose stored fathers name each other.
    Transform* a = Make("A");
    Transform* b = Make("B");
    // Each setter gets the address of the field it is registered for as a void pointer, so the
    // cast has to name that field's exact type.
    auto fatherIs = [](int id) { return [id](void* p) { static_cast<ImmediatePtr<Transform>*>(p)->AssignInstanceID(id); }; };
    auto childrenAre = [](int id) {
        return [id](void* p) {
            auto& children = *static_cast<Transform::TransformComList*>(p);
            children.assign(1, ImmediatePtr<Transform>());
            children[0].AssignInstanceID(id);
        };
    };
    FieldTransfer readA, readB;
    readA.setters["m_Father"] = fatherIs(b->GetInstanceID());
    readA.setters["m_Children"] = childrenAre(b->GetInstanceID());
    readB.setters["m_Father"] = fatherIs(a->GetInstanceID());
    readB.setters["m_Children"] = childrenAre(a->GetInstanceID());
    // Both are read before either is checked, so the full loop, with fathers and children naming
    // each other, exists when CheckConsistency first runs.
    a->Transfer(readA);
    b->Transfer(readB);
    EXPECT_EQ((std::vector<std::string>{"m_GameObject", "m_LocalRotation", "m_LocalPosition", "m_LocalScale",
                                        "m_Children", "m_Father"}),
              readA.names);
    // One entry per field, in the same order as the names above.
    EXPECT_EQ((std::vector<int>{0x10041, 0x800, 0x800, 0x800, 0x10041, 0x10001}), readA.metaFlags);

    LogCapture log;
    a->CheckConsistency();
    b->CheckConsistency();
    EXPECT_NE(std::string::npos, log.Take().find("Transform parent chain forms a cycle"));
    // The walks up end now, and the links agree in both directions.
    EXPECT_EQ(&a->GetRoot(), a->GetParent() == nullptr ? a : &b->GetRoot());
    // The test does not fix which of the two loses its father. Everything below therefore works on
    // root and child, and only the surviving root may stay listed for tear-down.
    const bool aIsRoot = a->GetParent() == nullptr;
    Transform* root = aIsRoot ? a : b;
    Transform* child = aIsRoot ? b : a;
    EXPECT_EQ(nullptr, root->GetParent());
    EXPECT_EQ(root, child->GetParent());
    EXPECT_EQ(1, root->GetChildrenCount());
    EXPECT_EQ(0, child->GetChildrenCount());
    (void)child->GetPosition();
    // Hand the child to the fixture's tear-down through its root.
    if (aIsRoot)
        m_Roots.erase(std::find(m_Roots.begin(), m_Roots.end(), &b->GetGameObject()));
    else
        m_Roots.erase(std::find(m_Roots.begin(), m_Roots.end(), &a->GetGameObject()));
}

TEST_F(TransformTest, CopyingObjectsLeavesTheLinksOut)
{
    Transform* t = Make("T");
    FieldTransfer copy;
    copy.reading = false;
    copy.options = kSceneTransferCopyObject;
    t->Transfer(copy);
    // Of the six fields that a read visits, the game object, children and father are left out, so
    // a copy does not take over the links of its source.
    EXPECT_EQ((std::vector<std::string>{"m_LocalRotation", "m_LocalPosition", "m_LocalScale"}), copy.names);
}

TEST_F(TransformTest, WorldAndLocalConversionsAgree)
{
    Transform* p = Make("P");
    Transform* c = Make("C", p);
    // An uneven scale above a rotated child shears the child's space, so the conversions agree
    // only if the inverse undoes the levels in reverse order.
    p->SetLocalTRS(Vector3f(1, -2, 3), EulerToQuaternion(Vector3f(0.4f, 0.1f, -0.3f)), Vector3f(2, 1, 0.5f));
    c->SetLocalTRS(Vector3f(0.5f, 4, -1), EulerToQuaternion(Vector3f(-0.2f, 0.7f, 0.2f)), Vector3f(3, 3, 3));
    const Vector3f points[] = {Vector3f(0, 0, 0), Vector3f(1, 2, 3), Vector3f(-7, 0.25f, 10)};
    const Matrix4x4f localToWorld = c->GetLocalToWorldMatrix();
    const Matrix4x4f worldToLocal = c->GetWorldToLocalMatrix();
    for (const Vector3f& v : points)
    {
        const Vector3f world = c->TransformPoint(v);
        const Vector3f viaMatrix = localToWorld.MultiplyPoint3(v);
        EXPECT_NEAR(world.x, viaMatrix.x, 1e-4f);
        EXPECT_NEAR(world.y, viaMatrix.y, 1e-4f);
        const Vector3f back = c->InverseTransformPoint(world);
        EXPECT_NEAR(v.x, back.x, 1e-4f);
        EXPECT_NEAR(v.z, back.z, 1e-4f);
        const Vector3f backViaMatrix = worldToLocal.MultiplyPoint3(world);
        EXPECT_NEAR(v.y, backViaMatrix.y, 1e-4f);
    }
    // World setters land where asked.
    c->SetPosition(Vector3f(9, 8, 7));
    // The setter has to turn the asked world position into p's rotated and unevenly scaled space;
    // reading it back goes the other way.
    EXPECT_NEAR(9.0f, c->GetPosition().x, 1e-4f);
    EXPECT_NEAR(7.0f, c->GetPosition().z, 1e-4f);
    const Quaternionf target = EulerToQuaternion(Vector3f(0.1f, 0.2f, 0.3f));
    c->SetRotation(target);
    EXPECT_NEAR(1.0f, std::fabs(Dot(target, c->GetRotation())), 1e-5f);
    // A scale component at or below 0.00001 inverts to 0 instead of infinity.
    c->SetLocalScale(Vector3f(0.000001f, 1, 1));
    // x = 5 is scaled to 0.000005 on the way out. Dividing by the scale would bring 5 back, but
    // the inverse is taken as 0, so the result is 0.
    EXPECT_EQ(0.0f, c->InverseTransformPoint(c->TransformPoint(Vector3f(5, 0, 0))).x);
    // The same parent again moves the transform to the end of the children.
    Transform* d = Make("D", p);
    ASSERT_TRUE(c->SetParent(p));
    EXPECT_EQ(d, p->GetChildPtr(0));
    EXPECT_EQ(c, p->GetChildPtr(1));
}

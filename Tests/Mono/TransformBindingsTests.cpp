// VornaEngine.Transform's internal calls reached from C#: the children, the parent, LookAt,
// stored rotations, conversions and the has-changed flag.
#include <gtest/gtest.h>
#include <string>
#include "Runtime/BaseClasses/InternalCallRegistry.h"
#include "Runtime/Graphics/Transform.h"
#include "Tests/Mono/BindingCallTest.h"

namespace
{
// Calls report a raised exception as text, type name, colon and message, so one string comparison
// covers a returned value and a raised exception alike.
const char kOutOfBounds[] = "VornaException:Transform child out of bounds";

// Each test builds native transforms in the fixture's world, wraps them as managed objects and
// invokes a script method by name. The answer comes back as one string, which the test compares
// with native state or worked numbers.
class TransformBindingsTest : public BindingCallTest
{
protected:
    TransformBindingsTest() : BindingCallTest("TransformCalls") {}

    // A failed SetParent is reported here but does not stop the test, which goes on with a
    // transform that has no parent.
    Transform* Make(const char* name, Transform* parent = nullptr)
    {
        Transform* t = world.MakeGameObject(name)->QueryComponent<Transform>();
        if (parent != nullptr)
        {
            EXPECT_TRUE(t->SetParent(parent));
        }
        return t;
    }
    // Uses the instance ID and not the name, so an answer naming another transform cannot match by
    // accident.
    static std::string Named(const Object* object) { return "Transform " + std::to_string(object->GetInstanceID()); }
    // The second argument goes through untouched: the address of the data for an int or a float
    // array, the object pointer itself for a wrapped transform or a string, and nullptr for a null
    // reference.
    std::string Call2(const char* name, Transform* t, void* b)
    {
        void* arguments[] = { Wrap(t), b };
        return Call(name, arguments);
    }
    std::string CallT(const char* name, Transform* t) { return Call1(name, Wrap(t)); }
};

TEST_F(TransformBindingsTest, ChildrenByIndexRaiseOutsideTheRange)
{
    Transform* parent = Make("Parent");
    Transform* first = Make("First", parent);
    Transform* second = Make("Second", parent);
    Transform* lonely = Make("Lonely");
    // The cases sit on both sides of the range: with two children 0 and 1 answer while -1 and 2
    // raise, and a transform without children already raises at 0.
    struct Case { Transform* self; int index; std::string expected; };
    const Case cases[] = {
        { parent, 0, Named(first) }, { parent, 1, Named(second) }, { parent, -1, kOutOfBounds },
        { parent, 2, kOutOfBounds }, { lonely, 0, kOutOfBounds },
    };
    for (const Case& c : cases)
    {
        // The cases are const and the argument array takes void*, so the index is copied into a
        // variable whose address can be passed.
        int index = c.index;
        EXPECT_EQ(Call2("GetChild", c.self, &index), c.expected) << c.index;
    }
    // Both printed numbers must equal the count of direct children.
    EXPECT_EQ(CallT("Children", parent), "2 2");
    EXPECT_EQ(CallT("Children", lonely), "0 0");
    EXPECT_EQ(CallT("Root", second), Named(parent));
    // A transform without a parent is its own root, so the answer is not null.
    EXPECT_EQ(CallT("Root", parent), Named(parent));
}

TEST_F(TransformBindingsTest, ReparentingKeepsTheWorldPosition)
{
    Transform* parent = Make("Parent");
    parent->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    Transform* child = Make("Child", parent);
    child->SetLocalPosition(Vector3f(1.0f, 0.0f, 0.0f));
    // The answer lists parent, world position and local position. The child stands at (1, 2, 3) +
    // (1, 0, 0) = (2, 2, 3); detaching keeps that and rewrites the local position to the same
    // value.
    EXPECT_EQ(Call2("SetParent", child, nullptr), "null, 2 2 3, 2 2 3");
    // Going back under the parent turns the kept world position into (2, 2, 3) - (1, 2, 3) = (1,
    // 0, 0) again.
    EXPECT_EQ(Call2("SetParent", child, Wrap(parent)), Named(parent) + ", 2 2 3, 1 0 0");
    // A dead value means no parent.
    Transform* gone = Make("Gone");
    // The wrapper has to be made while the transform is alive; it outlives the native object and
    // is then the dead value passed below.
    MonoObject* dead = Wrap(gone);
    DestroyObjectImmediate(gone->GetGameObjectPtr());
    EXPECT_EQ(Call2("SetParent", child, dead), "null, 2 2 3, 2 2 3");
}

TEST_F(TransformBindingsTest, IsChildOfIncludesItselfAndNeedsAParent)
{
    Transform* parent = Make("Parent");
    Transform* child = Make("Child", parent);
    EXPECT_EQ(Call2("IsChildOf", child, Wrap(child)), "True");
    EXPECT_EQ(Call2("IsChildOf", child, Wrap(parent)), "True");
    EXPECT_EQ(Call2("IsChildOf", parent, Wrap(child)), "False");
    // A null argument raises, where an unrelated transform would only answer False.
    EXPECT_EQ(Call2("IsChildOf", child, nullptr), "NullReferenceException:");
}

TEST_F(TransformBindingsTest, FindAndDetachChildren)
{
    Transform* parent = Make("Parent");
    Transform* arm = Make("Arm", parent);
    Transform* hand = Make("Hand", arm);
    Transform* leg = Make("Leg", parent);
    parent->SetPosition(Vector3f(0.0f, 5.0f, 0.0f));
    // A slash steps down one level per name and ".." steps up; a path that leads nowhere gives
    // null and raises nothing.
    EXPECT_EQ(Call2("Find", parent, CreateScriptingString("Arm/Hand")), Named(hand));
    EXPECT_EQ(Call2("Find", hand, CreateScriptingString("..")), Named(arm));
    EXPECT_EQ(Call2("Find", parent, CreateScriptingString("Nowhere")), "null");
    // The answer is the child count left afterwards. Only the direct children are unlinked, so the
    // hand stays below the arm.
    EXPECT_EQ(CallT("Detach", parent), "0");
    EXPECT_EQ(arm->GetParent(), nullptr);
    EXPECT_EQ(leg->GetParent(), nullptr);
    EXPECT_EQ(hand->GetParent(), arm);
    // The arm had y = 5 only through its parent; detaching keeps the world position, so the height
    // is now its own.
    EXPECT_EQ(arm->GetPosition().y, 5.0f);
    EXPECT_EQ(CallT("Detach", leg), "0");
}

TEST_F(TransformBindingsTest, LookAtTurnsForwardOntoTheTarget)
{
    Transform* t = Make("Eye");
    float up[3] = { 0.0f, 1.0f, 0.0f };
    // The expected text is the forward vector followed by the rotation as x, y, z, w. Looking at
    // (3, 0, 0) is a quarter turn about y, so y and w are both sin 45 = cos 45 = 0.707.
    struct Case { float target[3]; std::string expected; };
    // Straight up has no answer with up (0, 1, 0): the shortest turn of +Z onto +Y, about -X.
    const Case cases[] = {
        { { 0.0f, 5.0f, 0.0f }, "0 1 0, -0.707 0 0 0.707" },
        { { 3.0f, 0.0f, 0.0f }, "1 0 0, 0 0.707 0 0.707" },
        { { 0.0f, 0.0f, -2.0f }, "0 0 -1, 0 1 0 0" },
    };
    // One transform runs through all cases, so each LookAt starts from the rotation the case
    // before it left and must not depend on it.
    for (const Case& c : cases)
    {
        float target[3] = { c.target[0], c.target[1], c.target[2] };
        void* arguments[] = { Wrap(t), target, up };
        EXPECT_EQ(Call("LookAt", arguments), c.expected) << c.target[0] << " " << c.target[1] << " " << c.target[2];
    }
    // A target at the transform's own position changes nothing.
    EXPECT_EQ(CallT("TurnThenLookAtSelf", t), "0 0.707 0 0.707, 0 0.707 0 0.707");
}

TEST_F(TransformBindingsTest, LocalRotationsAreStoredNormalised)
{
    Transform* t = Make("Turned");
    float doubled[4] = { 0.0f, 0.0f, 0.0f, 2.0f };
    EXPECT_EQ(Call2("SetLocalRotation", t, doubled), "0 0 0 1");
    // The length is sqrt(9 + 16) = 5, so the stored parts are 3 / 5 = 0.6 and 4 / 5 = 0.8.
    float skew[4] = { 0.0f, 3.0f, 0.0f, 4.0f };
    EXPECT_EQ(Call2("SetLocalRotation", t, skew), "0 0.6 0 0.8");
}

TEST_F(TransformBindingsTest, ConversionsFollowTheParentChain)
{
    Transform* parent = Make("Parent");
    Transform* child = Make("Child", parent);
    // The parent moves and scales only after the child is attached. Attached later, the child
    // would keep its world position and get a local offset, and the numbers below would no longer
    // be the parent's transform alone.
    parent->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    parent->SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
    float v[3] = { 1.0f, 0.0f, 0.0f };
    // Point: 2 * v + (1, 2, 3); inverse: (v - (1, 2, 3)) / 2; direction: rotation only.
    EXPECT_EQ(Call2("Conversions", child, v), "3 2 3, 0 -1 -1.5, 1 0 0, 2 2 2, 2 1 2 3, 0.5 -0.5 -1 -1.5");
}

TEST_F(TransformBindingsTest, PositionsCrossTheParentsRotationAndScaleAndADestroyedTransformRaises)
{
    Transform* parent = Make("Parent");
    parent->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    parent->SetRotation(Quaternionf(0.0f, 0.70710678f, 0.0f, 0.70710678f));  // 90 degrees about y
    parent->SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
    Transform* child = Make("Child", parent);
    // The first three floats are the world position to write, the last three the local position;
    // both go in as pointers into this one array.
    float positions[6] = { 5.0f, 2.0f, 3.0f, 1.0f, 0.0f, 0.0f };
    void* arguments[] = { Wrap(child), positions, positions + 3 };
    // World (5, 2, 3) is 4 along the parent's local z at scale 2; local x 1 is world -z 2.
    EXPECT_EQ(Call("Positions", arguments), "5 2 3, 0 0 2, 1 2 1, 1 0 0");
    // The rotated z is 3 - 2 * 1 = 1, compared with a tolerance because 0.70710678 is itself
    // rounded.
    EXPECT_NEAR(child->GetPosition().z, 1.0f, 1e-5f);
    EXPECT_EQ(CallT("ReadPosition", parent), "1 2 3");
    EXPECT_EQ(CallT("ReadLocalPosition", parent), "1 2 3");

    MonoObject* dead = Wrap(child);
    DestroyObjectImmediate(child->GetGameObjectPtr());
    for (const char* call : { "ReadPosition", "ReadLocalPosition", "WritePosition", "WriteLocalPosition" })
    {
        EXPECT_EQ(Call1(call, dead), "NullReferenceException:") << call;
        // For a null reference only the start of the text is compared, so a message may follow;
        // for the destroyed transform above it must be empty.
        EXPECT_EQ(Call1(call, nullptr).rfind("NullReferenceException:", 0), 0u) << call;
    }
}

TEST_F(TransformBindingsTest, HasChangedStaysUntilAScriptClearsIt)
{
    Transform* parent = Make("Parent");
    Transform* child = Make("Child", parent);
    // Clears whatever building the hierarchy left in the flag, so the later True can only come
    // from the move.
    EXPECT_EQ(CallT("ClearChanged", child), "False");
    float p[3] = { 4.0f, 0.0f, 0.0f };
    // Only the parent is moved, yet the child's flag is the one checked: a change above marks the
    // transforms below.
    EXPECT_EQ(Call2("Move", parent, p), "4 0 0");
    EXPECT_EQ(CallT("HasChanged", child), "True");
    EXPECT_EQ(CallT("HasChanged", child), "True");
    EXPECT_EQ(CallT("ClearChanged", child), "False");
    EXPECT_EQ(CallT("HasChanged", child), "False");
}

TEST_F(TransformBindingsTest, TheTableHoldsTheCallsInRegistrationOrder)
{
    const char* const expected[] = {
        "INTERNAL_get_position", "INTERNAL_set_position", "INTERNAL_get_localPosition", "INTERNAL_set_localPosition",
        "INTERNAL_get_localEulerAngles", "INTERNAL_set_localEulerAngles", "INTERNAL_get_rotation",
        "INTERNAL_set_rotation", "INTERNAL_get_localRotation", "INTERNAL_set_localRotation", "INTERNAL_get_localScale",
        "INTERNAL_set_localScale", "get_parent", "set_parent", "INTERNAL_get_worldToLocalMatrix",
        "INTERNAL_get_localToWorldMatrix", "INTERNAL_CALL_LookAt", "INTERNAL_CALL_TransformDirection",
        "INTERNAL_CALL_InverseTransformDirection", "INTERNAL_CALL_TransformPoint", "INTERNAL_CALL_InverseTransformPoint",
        "get_root", "get_childCount", "DetachChildren", "Find", "INTERNAL_get_lossyScale", "IsChildOf",
        "get_hasChanged", "set_hasChanged", "INTERNAL_CALL_RotateAround", "INTERNAL_CALL_RotateAroundLocal",
        "GetChild", "GetChildCount",
    };
    const InternalCallTable& table = GetInternalCallTable(23);
    size_t count = 0;
    // The name list ends with a null entry. A table without names counts as 0 and fails the
    // assertion below instead of being read through a null pointer.
    while (table.names != nullptr && table.names[count] != nullptr)
        ++count;
    // Has to stop the test on a mismatch, since the loop below indexes the expected names up to
    // the table's own count.
    ASSERT_EQ(count, sizeof(expected) / sizeof(expected[0]));
    for (size_t i = 0; i < count; ++i)
        EXPECT_EQ(std::string(table.names[i]), std::string("VornaEngine.Transform::") + expected[i]);
}
}

// The legacy Animation component and the AnimationManager on Transform curves: playing,
// queueing and the component's messages, layer and weight blending on the cached and general
// paths, the manager's order and lists, and the stored form's version 2.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/Transform.h"
#include "Tests/BaseClasses/SceneTestSupport.h"
#include "Tests/Misc/ObjectTransferTestSupport.h"
#include "Tests/Serialize/StoredBytesMutator.h"
#include "Tests/Utilities/LogCapture.h"

namespace LegacyAnimationTests
{
// A curve that holds v over (0, 1).
KeyframeCurveVec3 Hold3(const Vector3f& v)
{
    // Two keys instead of one, because they give the clip a length of one second; a clip whose
    // only curve has a single key at 0 has length zero, which the synced layer test relies on.
    KeyframeCurveVec3 curve;
    curve.AddKey(KeyframeTpl<Vector3f>(0.0f, v));
    curve.AddKey(KeyframeTpl<Vector3f>(1.0f, v));
    return curve;
}
// Both keys keep the sign of q as given, which the test of opposite signs depends on.
KeyframeCurveQuat HoldQ(const Quaternionf& q)
{
    KeyframeCurveQuat curve;
    curve.AddKey(KeyframeTpl<Quaternionf>(0.0f, q));
    curve.AddKey(KeyframeTpl<Quaternionf>(1.0f, q));
    return curve;
}

// Gives each test its own AnimationManager in the manager context and a playing world, so the
// component counts start from zero. Objects made through the helpers are recorded here and
// destroyed in TearDown; whatever a test produces directly it must destroy itself.
class LegacyAnimationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_WasPlaying = IsWorldPlaying();
        SetWorldPlaying(true);
        // The old manager is remembered before the slot is overwritten, so TearDown can put it
        // back for the tests that follow.
        m_PreviousManager = GetManagerFromContext(ManagerContext::kAnimationManager);
        m_Manager = static_cast<AnimationManager*>(Object::Produce(CLASS_AnimationManager));
        SetManagerPtrInContext(ManagerContext::kAnimationManager, m_Manager);
    }
    void TearDown() override
    {
        // The hierarchies go first: their components may still be linked into the manager's lists
        // and hold states that use the clips, so both must outlive them.
        for (Vorna::GameObject* go : m_Roots)
            DestroyHierarchy(go);
        for (AnimationClip* clip : m_Clips)
            DestroySingleObject(clip);
        // The context is pointed back before the test's manager is destroyed, so that it does not
        // name a destroyed object in between.
        SetManagerPtrInContext(ManagerContext::kAnimationManager, m_PreviousManager);
        DestroySingleObject(m_Manager);
        SetWorldPlaying(m_WasPlaying);
    }

    // Builds a game object with a Transform and an enabled Animation that plays nothing until told
    // to. With a parent given, the object becomes part of that hierarchy.
    Animation& MakeAnimated(const char* name, Transform* parent = nullptr)
    {
        Vorna::GameObject* go = MakeGameObject(name, parent);
        // Children are not recorded, because destroying the root's hierarchy takes them along; a
        // recorded child would be destroyed twice.
        if (parent == nullptr)
            m_Roots.push_back(go);
        Animation* animation = static_cast<Animation*>(Object::Produce(CLASS_Animation));
        animation->Reset();
        animation->SetPlayAutomatically(false);
        go->AddComponentInternal(animation);
        animation->SetEnabled(true);
        return *animation;
    }
    // The tests pass wrap mode 1 for a clip that stops at its end and use the default 2 for one
    // that loops. Names may repeat between clips, since a component looks up states only among its
    // own.
    AnimationClip& MakeClip(const char* name, int wrapMode = 2)
    {
        AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
        clip->SetName(name);
        clip->SetWrapMode(wrapMode);
        m_Clips.push_back(clip);
        return *clip;
    }
    // An empty path animates the component's own Transform, while "Child" or "B/C" names one below
    // it.
    static void AddPosition(AnimationClip& clip, const char* path, const KeyframeCurveVec3& curve)
    {
        Vector3Curve record;
        record.path = path;
        record.curve = curve;
        clip.GetPositionCurves().push_back(record);
        // The record was pushed straight into the clip's list, so the clip has to be told that its
        // curves changed.
        clip.NotifyModified();
    }
    static Vector3f PositionOf(Animation& animation)
    {
        return animation.GetGameObject().QueryComponentExactType<Transform>()->GetLocalPosition();
    }

    AnimationManager* m_Manager = nullptr;
    Object* m_PreviousManager = nullptr;
    bool m_WasPlaying = false;
    std::vector<Vorna::GameObject*> m_Roots;
    std::vector<AnimationClip*> m_Clips;
};
}  // namespace LegacyAnimationTests

using namespace LegacyAnimationTests;

TEST_F(LegacyAnimationTest, PlayQueueAndTheComponentsMessages)
{
    Animation& animation = MakeAnimated("Root");
    AnimationClip& loop = MakeClip("Loop", 2);
    AddPosition(loop, "", Hold3(Vector3f(1, 0, 0)));
    AnimationClip& once = MakeClip("Once", 1);
    AddPosition(once, "", Hold3(Vector3f(2, 0, 0)));
    AnimationClip& humanoid = MakeClip("Humanoid");
    humanoid.SetAnimationType(AnimationClip::kHumanoid);
    LogCapture log;
    animation.AddClip(loop);
    animation.AddClip(once);
    animation.AddClip(humanoid);
    EXPECT_EQ(2, animation.GetClipCount()) << "AddClip refuses the non-legacy clip";
    EXPECT_TRUE(log.Contains("The AnimationClip 'Humanoid' used by the Animation component 'Root' must be marked as Legacy."));
    // Goes round AddClip's check by writing to the list directly, so that the component holds a
    // non-legacy clip as stored data could.
    animation.GetClips().push_back(PPtr<AnimationClip>(&humanoid));
    // Drops the warning AddClip already gave; the one found next must come from building the
    // states, which GetStateCount brings about.
    log.Clear();
    EXPECT_EQ(2, animation.GetStateCount()) << "a stored non-legacy clip gets no state";
    EXPECT_TRUE(log.Contains("must be marked as Legacy.")) << "the warning comes whenever states are built";
    EXPECT_TRUE(log.Contains("The AnimationClip 'Humanoid' used by the Animation component 'Root' must be marked as Legacy."));
    EXPECT_TRUE(animation.Play("Missing", Animation::kStopSameLayer)) << "Play answers true after its error";
    EXPECT_TRUE(log.Contains("The animation state Missing could not be played because it couldn't be found!\nPlease attach an "
                             "animation clip with the name 'Missing' or call this function only for existing animations."));
    EXPECT_FALSE(animation.PlayDefaultAnimation(Animation::kStopSameLayer)) << "no default clip: no message";
    // SetClip names the default without attaching it, so the component has a default clip but no
    // state for it. That case logs an error.
    animation.SetClip(&MakeClip("NotAttached"));
    EXPECT_FALSE(animation.PlayDefaultAnimation(Animation::kStopSameLayer));
    EXPECT_TRUE(log.Contains("Default clip could not be found in attached animations list."));

    // A queued play waits behind the looping state of its layer until that stops.
    animation.Play("Loop", Animation::kStopSameLayer);
    animation.Play("Once", Animation::kPlayQueued);
    ASSERT_EQ(1u, animation.GetQueuedAnimations().size());
    // The pointer stays good after the queue is emptied: the checks below find this same state
    // enabled, so the queued copy itself starts playing.
    AnimationState* copy = animation.GetQueuedAnimations()[0].state;
    EXPECT_EQ("Once - Queued Clone", copy->GetName());
    // The argument is a point in time, not a step: 0.5, 5.0 and 5.5 are successive readings of one
    // clock.
    animation.UpdateAnimation(0.5);
    animation.UpdateAnimation(5.0);
    EXPECT_EQ(1u, animation.GetQueuedAnimations().size()) << "a loop never ends by itself";
    EXPECT_EQ(1.0f, PositionOf(animation).x);
    animation.GetState("Loop")->Stop();
    // One update does it all: it sees the layer free, takes the copy off the queue, enables it and
    // samples it, so x is already 2 here.
    animation.UpdateAnimation(5.5);
    EXPECT_TRUE(animation.GetQueuedAnimations().empty());
    EXPECT_TRUE(copy->GetEnabled());
    EXPECT_EQ(2.0f, PositionOf(animation).x) << "the copy samples the queued clip's curves";
    EXPECT_TRUE(animation.IsPlaying("Once")) << "its copy plays under the parent's name";
}

TEST_F(LegacyAnimationTest, AOnceStateStopsInTheUpdateThatPassesItsEndAndAutoDestroyedCopiesGo)
{
    Animation& animation = MakeAnimated("Root");
    AnimationClip& once = MakeClip("Once", 1);
    // A ramp instead of a held value, so that the position tells whether the end of the clip was
    // reached.
    KeyframeCurveVec3 ramp;
    ramp.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(0, 0, 0)));
    ramp.AddKey(KeyframeTpl<Vector3f>(1.0f, Vector3f(4, 0, 0)));
    AddPosition(once, "", ramp);
    animation.AddClip(once);
    animation.Play("Once", Animation::kStopSameLayer);
    animation.UpdateAnimation(0.25);
    EXPECT_GT(4.0f, PositionOf(animation).x);
    // The clock is now past the clip's length of one second. The state must be sampled at its end
    // before it is switched off, or the target would stay short of 4.
    animation.UpdateAnimation(2.0);
    EXPECT_EQ(4.0f, PositionOf(animation).x) << "the end pose is sampled once more";
    EXPECT_FALSE(animation.IsPlaying());
    // A state that belongs to an attached clip stays after it has stopped; only the queued copy
    // further down is removed.
    EXPECT_EQ(1, animation.GetStateCount());

    // Playing now instead of queueing still makes a copy, so the component has two states until
    // the copy ends.
    AnimationState* copy = animation.QueueCrossFade("Once", 0.0f, Animation::kPlayNow, Animation::kStopSameLayer);
    ASSERT_NE(nullptr, copy);
    EXPECT_TRUE(copy->GetEnabled());
    EXPECT_EQ(2, animation.GetStateCount());
    // Two seconds after the last update the copy has passed its end. The update destroys it, so
    // the copy pointer must not be used from here on.
    animation.UpdateAnimation(4.0);
    EXPECT_EQ(1, animation.GetStateCount()) << "the copy stopped at its end and is destroyed";
    EXPECT_FALSE(animation.IsPlaying());
}

TEST_F(LegacyAnimationTest, BlendingTable)
{
    struct StateSpec { const char* name; int layer; float weight; Vector3f value; };
    struct Case { const char* what; std::vector<StateSpec> states; Vector3f expected; };
    // Weights are shared out from the top layer down. In the last case the upper layer takes 0.4
    // and leaves 0.6: x is 0.4·10 = 4 and y is 0.6·5 = 3. Within the lowest layer the weights are
    // made to fill what is left, so a lone state of weight 0.3 still drives its target fully.
    const Case cases[] = {
        { "one state of weight 0.3 drives its target fully", { { "A", 0, 0.3f, Vector3f(3, 1, 2) } }, Vector3f(3, 1, 2) },
        { "two states of one layer mix evenly", { { "A", 0, 1, Vector3f(2, 0, 0) }, { "B", 0, 1, Vector3f(4, 0, 0) } },
          Vector3f(3, 0, 0) },
        { "a full upper layer leaves the lower nothing", { { "A", 1, 1, Vector3f(2, 0, 0) }, { "B", 0, 1, Vector3f(4, 0, 0) } },
          Vector3f(2, 0, 0) },
        { "an upper layer of 0.4 over one of 1", { { "A", 1, 0.4f, Vector3f(10, 0, 0) }, { "B", 0, 1, Vector3f(0, 5, 0) } },
          Vector3f(4, 3, 0) },
    };
    for (const Case& c : cases)
    {
        Animation& animation = MakeAnimated(c.what);
        for (const StateSpec& s : c.states)
        {
            AnimationClip& clip = MakeClip(s.name);
            AddPosition(clip, "", Hold3(s.value));
            animation.AddClip(clip);
        }
        for (const StateSpec& s : c.states)
        {
            AnimationState* state = animation.GetState(s.name);
            state->SetLayer(s.layer);
            state->SetEnabled(true);
            state->SetWeightImmediate(s.weight, false);
        }
        // Layers and weights were changed on the states directly, so the component is told to sort
        // them again; the blend depends on meeting the upper layers first.
        animation.SetDirty(Animation::kDirtySort);
        animation.Sample();
        const Vector3f p = PositionOf(animation);
        EXPECT_NEAR(c.expected.x, p.x, 1e-5f) << c.what;
        EXPECT_NEAR(c.expected.y, p.y, 1e-5f) << c.what;
        EXPECT_NEAR(c.expected.z, p.z, 1e-5f) << c.what;
    }
}

TEST_F(LegacyAnimationTest, AdditiveStatesAddTheirDeltaToWhatTheTargetHolds)
{
    // The additive clip rises from 0 to 1 along x over its second; at 0.5 its delta to the first
    // key is 0.5. The target starts at x 1.
    KeyframeCurveVec3 rise;
    // The midpoint of this segment is 0.5, because both keys have the same slope and so the curve
    // is symmetric about its middle.
    rise.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(0, 0, 0)));
    rise.AddKey(KeyframeTpl<Vector3f>(1.0f, Vector3f(1, 0, 0)));
    const struct
    {
        bool normalState;
        float weight;
        // The x position after each of three samples in a row. With weight 0.5 each sample adds
        // 0.25, so 1 becomes 1.25, 1.5 and 1.75.
        float expected[3];
        const char* what;
    } cases[] = {
        {false, 1.0f, {1.5f, 2.0f, 2.5f}, "without a normal state the delta is added again at every sample"},
        {false, 0.5f, {1.25f, 1.5f, 1.75f}, "the weight scales the delta"},
        {false, 3.0f, {1.5f, 2.0f, 2.5f}, "the weight is clamped to 1"},
        {true, 1.0f, {1.5f, 1.5f, 1.5f}, "a normal state holding 1 sets the target before the delta"},
    };
    for (const auto& c : cases)
    {
        // A new object for each case, since the position reached by adding deltas would otherwise
        // carry over into the next one.
        Animation& animation = MakeAnimated(c.what);
        animation.GetGameObject().QueryComponentExactType<Transform>()->SetLocalPosition(Vector3f(1, 0, 0));
        AnimationClip& added = MakeClip("Added");
        AddPosition(added, "", rise);
        animation.AddClip(added);
        if (c.normalState)
        {
            AnimationClip& base = MakeClip("Base");
            AddPosition(base, "", Hold3(Vector3f(1, 0, 0)));
            animation.AddClip(base);
            AnimationState* state = animation.GetState("Base");
            state->SetEnabled(true);
            state->SetWeightImmediate(1.0f, false);
        }
        AnimationState* state = animation.GetState("Added");
        state->SetBlendMode(AnimationState::kAdditive);
        state->SetEnabled(true);
        state->SetWeightImmediate(c.weight, false);
        // The time is set once and only Sample is called afterwards, so any change between samples
        // comes from adding the delta again and not from the clip moving on.
        state->SetTime(0.5f);
        animation.SetDirty(Animation::kDirtySort);
        for (float expected : c.expected)
        {
            animation.Sample();
            const Vector3f p = PositionOf(animation);
            EXPECT_NEAR(expected, p.x, 1e-5f) << c.what;
            EXPECT_EQ(0.0f, p.y) << c.what;
        }
    }
}

TEST_F(LegacyAnimationTest, OppositeSignRotationsBlendAlongTheShortArcOnBothPaths)
{
    // q and -q are one rotation: an even mix of (about y by 20 degrees) and -(about y by 40
    // degrees) is about y by 30 degrees. With 40 more states of the same rotation the general path
    // (more than 32 active states) blends the same way.
    for (int extra : { 0, 40 })
    {
        Animation& animation = MakeAnimated(extra == 0 ? "Cached" : "General");
        // The quaternions below use half angles. B is negated as a whole, so it is still the turn
        // by 40 degrees.
        const float a = 20.0f * 3.14159265f / 180.0f, b = 40.0f * 3.14159265f / 180.0f;
        std::vector<std::pair<std::string, Quaternionf>> states = {
            { "A", Quaternionf(0, std::sin(a / 2), 0, std::cos(a / 2)) },
            { "B", Quaternionf(0, -std::sin(b / 2), 0, -std::cos(b / 2)) } };
        // The extra states take turns between the two rotations, 20 of each, so the mix stays even
        // at 21 to 21 and the expected angle does not change.
        for (int i = 0; i < extra; ++i)
            states.push_back({ "X" + std::to_string(i), i % 2 == 0 ? states[0].second : states[1].second });
        for (const auto& s : states)
        {
            AnimationClip& clip = MakeClip(s.first.c_str());
            // The record's path is left as constructed, and the curve drives the component's own
            // Transform.
            QuaternionCurve record;
            record.curve = HoldQ(s.second);
            clip.GetRotationCurves().push_back(record);
            clip.NotifyModified();
            animation.AddClip(clip);
        }
        for (const auto& s : states)
        {
            animation.GetState(s.first.c_str())->SetEnabled(true);
            animation.GetState(s.first.c_str())->SetWeightImmediate(1.0f, false);
        }
        animation.Sample();
        const Quaternionf q = animation.GetGameObject().QueryComponentExactType<Transform>()->GetLocalRotation();
        const float c = 30.0f * 3.14159265f / 180.0f;
        // The result may come out with either sign, hence the absolute values: sin 15° is about
        // 0.259 and cos 15° about 0.966.
        EXPECT_NEAR(std::sin(c / 2), std::fabs(q.y), 1e-4f) << extra;
        EXPECT_NEAR(std::cos(c / 2), std::fabs(q.w), 1e-4f) << extra;
        // The product of y and w is the same for q and -q, so its sign shows the direction of the
        // turn. Adding A and B without aligning signs would give y of about -0.168 and w of about
        // 0.045, a negative product.
        EXPECT_GT(q.y * q.w, 0.0f) << "a turn about +y";
    }
}

TEST_F(LegacyAnimationTest, TheManagerUpdatesInInsertionOrderAndKeepsItsLists)
{
    // A, B and C all animate C's Transform (A by the path "B/C", B by "C"): the last one updated
    // decides where it stands.
    Animation& a = MakeAnimated("A");
    Transform& aRoot = *a.GetGameObject().QueryComponentExactType<Transform>();
    Animation& b = MakeAnimated("B", &aRoot);
    Transform& bRoot = *b.GetGameObject().QueryComponentExactType<Transform>();
    Animation& c = MakeAnimated("C", &bRoot);
    const std::pair<Animation*, const char*> parts[] = { { &a, "B/C" }, { &b, "C" }, { &c, "" } };
    // A's clip holds 1, B's 2 and C's 3, so C's x position tells which component wrote last.
    float value = 1.0f;
    for (const auto& part : parts)
    {
        AnimationClip& clip = MakeClip("Clip");
        AddPosition(clip, part.second, Hold3(Vector3f(value++, 0, 0)));
        part.first->AddClip(clip);
    }
    // Playing is what puts the components into the manager's list, so the order here is
    // deliberately the reverse of the hierarchy.
    for (Animation* animation : { &c, &b, &a })
        animation->Play("Clip", Animation::kStopSameLayer);
    const Transform& target = *c.GetGameObject().QueryComponentExactType<Transform>();
    EXPECT_EQ(3, m_Manager->CountComponents());
    // The second pass shows that an update leaves the order of the list as it was.
    for (int pass = 0; pass < 2; ++pass)
    {
        m_Manager->Update();
        EXPECT_EQ(1.0f, target.GetLocalPosition().x) << "added C, B, A: A is updated last, every time";
    }

    // Animating in the fixed step moves a component to the other list, still counted.
    c.SetAnimatePhysics(true);
    EXPECT_EQ(3, m_Manager->CountComponents());
    b.RemoveFromManager();
    a.RemoveFromManager();
    // Moved away from the 3 that C's clip holds, so that an unwanted update would be seen.
    c.GetGameObject().QueryComponentExactType<Transform>()->SetLocalPosition(Vector3f(9, 0, 0));
    m_Manager->Update();
    EXPECT_EQ(9.0f, target.GetLocalPosition().x) << "the frame's update leaves the fixed-step list alone";
    EXPECT_EQ(1, m_Manager->CountComponents());
}

TEST_F(LegacyAnimationTest, StoredVersionTwoReadsAnimateOnlyIfVisibleAsCullingType)
{
    for (bool onlyIfVisible : { true, false })
    {
        // Produced without a game object or the fixture's helpers, so both components are
        // destroyed at the end of the loop body.
        Animation* source = static_cast<Animation*>(Object::Produce(CLASS_Animation));
        source->Reset();
        source->SetCullingType(onlyIfVisible ? Animation::kBasedOnRenderers : Animation::kAlwaysAnimate);
        // The bytes are written in the present form and stay untouched; only the tree that
        // describes them is altered below, which makes them look like data of version 2.
        const ByteArray data = WriteObject(*source);
        TypeTree tree;
        BuildObjectTree(*source, tree);
        // Version 2 stored a bool where version 3 stores the culling type: the same first byte.
        tree.m_Version = 2;
        TypeTree& node = FindField(tree, "m_CullingType");
        node.m_Name = "m_AnimateOnlyIfVisible";
        node.m_Type = "bool";
        node.m_ByteSize = 1;
        node.m_MetaFlag |= 0x4000;
        Animation* loaded = static_cast<Animation*>(Object::Produce(CLASS_Animation));
        loaded->Reset();
        // Starts from a value that is neither of the two expected ones, so a result of 0 or 1 must
        // have come from the stored bool.
        loaded->SetCullingType(Animation::kBasedOnClipBounds);
        SafeReadObject(*loaded, tree, data);
        EXPECT_EQ(onlyIfVisible ? 1 : 0, loaded->GetCullingType());
        DestroySingleObject(source);
        DestroySingleObject(loaded);
    }
}

TEST_F(LegacyAnimationTest, ClipReferencesToAnotherClassReadAsNone)
{
    Animation& animation = MakeAnimated("Root");
    AnimationClip& clip = MakeClip("Clip");
    AddPosition(clip, "", Hold3(Vector3f(1, 2, 3)));
    // The ID of a live object of the wrong class. The reference does lead to an object, so the
    // class has to be checked and not just whether something is there.
    const int transformID = animation.GetGameObject().QueryComponentExactType<Transform>()->GetInstanceID();
    animation.GetClips().push_back(PPtr<AnimationClip>(transformID));
    animation.GetClips().push_back(PPtr<AnimationClip>(&clip));
    animation.SetClip(nullptr);
    animation.GetClips().push_back(PPtr<AnimationClip>(animation.GetInstanceID()));
    // The list keeps its entries as they were put in; the wrong ones are skipped only when states
    // are built.
    EXPECT_EQ(3, animation.GetClipCount());
    EXPECT_EQ(1, animation.GetStateCount()) << "only the clip gets a state";
    // "Root" is the name of the game object both wrong entries belong to. Asking them for a name
    // as if they were clips could match here and remove them.
    animation.RemoveClip(EngineString("Root"));
    EXPECT_EQ(3, animation.GetClipCount()) << "entries of other classes have no name to match";

    // A stored default clip that names another class reads as none and plays nothing.
    Animation& other = MakeAnimated("Other");
    other.AddClip(clip);
    other.SetClip(&clip);
    ByteArray stored = WriteObject(other);
    // The default clip is the first reference to the clip in the stored form.
    const int clipID = clip.GetInstanceID();
    bool retargeted = false;
    // Walks the bytes in steps of four and stops at the first match, so only the default clip is
    // replaced and the clip list further on keeps its reference. The bound at + 4 keeps the
    // comparison inside the array.
    for (size_t at = 0; at + 4 <= stored.size() && !retargeted; at += 4)
        if (std::memcmp(stored.data() + at, &clipID, 4) == 0)
        {
            std::memcpy(stored.data() + at, &transformID, 4);
            retargeted = true;
        }
    // If the ID were not found, the checks below would run on unchanged data and say nothing about
    // a wrong class.
    ASSERT_TRUE(retargeted);
    Animation* loaded = static_cast<Animation*>(Object::Produce(CLASS_Animation));
    ReadObject(*loaded, stored);
    EXPECT_EQ(nullptr, loaded->GetClip());
    EXPECT_FALSE(loaded->PlayDefaultAnimation(Animation::kStopSameLayer));
    EXPECT_EQ(1, loaded->GetStateCount()) << "the clip list still holds the clip";
    DestroySingleObject(loaded);
}

TEST_F(LegacyAnimationTest, SyncedLayersSkipStatesOfLengthZero)
{
    Animation& animation = MakeAnimated("Root");
    AnimationClip& empty = MakeClip("Empty");
    AnimationClip& full = MakeClip("Full");
    // A single key at time 0 gives the clip a length of zero.
    KeyframeCurveVec3 point;
    point.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(1, 0, 0)));
    AddPosition(empty, "", point);
    AddPosition(full, "", Hold3(Vector3f(2, 0, 0)));
    animation.AddClip(empty);
    animation.AddClip(full);
    // States on a synced layer advance together by normalised time, which is time divided by
    // length. A length of zero would bring in 0 / 0, and the resulting NaN could spread to the
    // full state.
    animation.SyncLayer(0);
    for (const char* name : { "Empty", "Full" })
    {
        animation.GetState(name)->SetEnabled(true);
        animation.GetState(name)->SetWeightImmediate(1.0f, false);
    }
    animation.UpdateAnimation(0.25);
    AnimationState& state = *animation.GetState("Full");
    EXPECT_FALSE(std::isnan(state.GetTime()));
    EXPECT_FLOAT_EQ(1.0f, state.GetSyncedSpeed()) << "only the full state takes part: its own speed";
    // The skipped state reports 0 and not NaN, although its own length is zero.
    EXPECT_EQ(0.0f, animation.GetState("Empty")->GetNormalizedTime());
}

TEST_F(LegacyAnimationTest, DamagedStoredComponentsLoadActivateAndUpdate)
{
    // The stored component names its clips and its neighbours (other classes) sit a few IDs away,
    // so moved references reach them; every damaged copy is linked to a fresh game object, awoken,
    // activated, stepped by the manager and sampled.
    AnimationClip& a = MakeClip("A");
    AddPosition(a, "", Hold3(Vector3f(1, 0, 0)));
    AnimationClip& b = MakeClip("B", 1);
    AddPosition(b, "Child", Hold3(Vector3f(0, 2, 0)));
    Animation& source = MakeAnimated("Template");
    // Gives the template the same shape as the probes below, so that clip B's path "Child" finds a
    // target in both.
    MakeAnimated("Child", source.GetGameObject().QueryComponentExactType<Transform>());
    source.AddClip(a);
    source.AddClip(b);
    source.SetClip(&a);
    source.SetCullingType(Animation::kBasedOnUserBounds);
    const ByteArray stored = WriteObject(source);
    TypeTree tree;
    BuildObjectTree(source, tree);
    LogCapture log;  // damaged inputs log by design
    StoredBytesMutator mutator(116);
    // Each way of reading, plain and through the type tree, gets 120 rounds. Round 0 takes the
    // undamaged bytes and is the baseline: it must give back clip A and both states.
    for (bool safe : { false, true })
        for (int round = 0; round < 120; ++round)
        {
            const ByteArray damaged = round == 0 ? stored : mutator.Mutate(stored);
            // Made without recording it, and not yet active: the component is first read,
            // attached, checked and awoken, and only then does Activate set it going.
            Vorna::GameObject* go = MakeGameObject("Probe", nullptr, false);
            MakeGameObject("Child", go->QueryComponentExactType<Transform>());
            Animation* copy = static_cast<Animation*>(Object::Produce(CLASS_Animation));
            ReadDamaged(*copy, safe, tree, damaged);
            Vorna::GameObject::AddComponentInternal(*go, *copy);
            // Runs before the component is awoken, so that waking works on values that have
            // already been checked.
            copy->CheckConsistency();
            copy->AwakeFromLoad(kDidLoadFromDisk);
            go->Activate();
            // What the damaged data names is one of the clips or none: a reference moved onto an
            // object of another class leaves the component without a clip, never with that object.
            AnimationClip* clip = copy->GetClip();
            EXPECT_TRUE(clip == nullptr || clip == &a || clip == &b) << "round " << round;
            if (round == 0)
            {
                EXPECT_EQ(&a, clip);
                EXPECT_EQ(2, copy->GetStateCount());
            }
            // Nothing is expected of the positions here, since damage may change almost any
            // setting. What counts is that updating, sampling and stopping run through with
            // whatever was loaded.
            m_Manager->Update();
            copy->UpdateAnimation(0.5);
            copy->Sample();
            copy->Stop();
            // Destroyed in every round, which also takes the copy out of the manager, so the next
            // round's update does not step it.
            DestroyHierarchy(go);
        }
}

TEST_F(LegacyAnimationTest, CullingKeepsComponentsOutOfTheManagerAndTheirStatesCatchUpWhenSeenAgain)
{
    AnimationClip& clip = MakeClip("Clip");
    AddPosition(clip, "", Hold3(Vector3f(5, 0, 0)));

    // Culled by renderers, without any renderer below it: never in a list, never updated.
    Animation& blind = MakeAnimated("Blind");
    // The culling type is set before Play, so the component already counts as unseen when it would
    // join the manager's list.
    blind.SetCullingType(Animation::kBasedOnRenderers);
    blind.AddClip(clip);
    blind.Play("Clip", Animation::kStopSameLayer);
    EXPECT_TRUE(blind.GetCullingRenderers().empty());
    EXPECT_FALSE(blind.GetVisible());
    // Zero even though a state is playing: being culled keeps the component out, not the lack of
    // something to play.
    EXPECT_EQ(0, m_Manager->CountComponents());
    m_Manager->Update();
    EXPECT_EQ(0.0f, PositionOf(blind).x) << "never sampled";

    // Culled by its bounds: out of the list while unseen; seen again, its states move on by the
    // whole time they were hidden.
    Animation& bounded = MakeAnimated("Bounded");
    bounded.AddClip(clip);
    bounded.Play("Clip", Animation::kStopSameLayer);
    // Fixes the last updated moment at 1.0, from which the hidden time is counted later.
    bounded.UpdateAnimation(1.0);
    AnimationState& state = *bounded.GetState("Clip");
    const double before = state.GetTime();
    // Setting the bounds also switches the culling type, as the next check shows; no separate call
    // is needed.
    bounded.SetUserAABB(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    EXPECT_EQ(Animation::kBasedOnUserBounds, bounded.GetCullingType());
    bounded.SetVisible(false);
    EXPECT_FALSE(bounded.GetManagerNode().IsInList());
    bounded.SetVisible(true);
    EXPECT_TRUE(bounded.GetManagerNode().IsInList());
    // The first update after being seen again covers the whole gap, 4.0 - 1.0 = 3.0. The state's
    // time is not wrapped, although the clip loops and is only one second long.
    bounded.UpdateAnimation(4.0);
    EXPECT_DOUBLE_EQ(before + 3.0, state.GetTime());
    AABB world;
    bounded.GetWorldCullingBounds(world);
    // The object stands unrotated and unscaled at the top of its hierarchy, so the world extent
    // equals the one that was set.
    EXPECT_EQ(1.0f, world.GetExtent().x);
}

TEST_F(LegacyAnimationTest, ADestroyedTargetRebindsOnceAndTheOthersGoOnAnimating)
{
    Animation& animation = MakeAnimated("Root");
    Transform& root = *animation.GetGameObject().QueryComponentExactType<Transform>();
    Vorna::GameObject* child = MakeGameObject("Child", &root);
    AnimationClip& clip = MakeClip("Clip");
    AddPosition(clip, "", Hold3(Vector3f(1, 0, 0)));
    AddPosition(clip, "Child", Hold3(Vector3f(2, 0, 0)));
    animation.AddClip(clip);
    animation.Play("Clip", Animation::kStopSameLayer);
    animation.Sample();
    // One binding for each target, the root and the child.
    ASSERT_EQ(2u, animation.GetBoundCurves().size());
    EXPECT_EQ(2.0f, child->QueryComponentExactType<Transform>()->GetLocalPosition().x);
    // The binding made by the first sample still refers to the child's Transform. The next sample
    // has to notice this and bind again before it writes.
    DestroyHierarchy(child);
    // Set back to 0 so that the final check proves the root was written again and did not just
    // keep its earlier 1.
    root.SetLocalPosition(Vector3f(0, 0, 0));
    animation.Sample();
    EXPECT_EQ(1u, animation.GetBoundCurves().size()) << "rebound without the destroyed child";
    EXPECT_EQ(1.0f, PositionOf(animation).x);
}

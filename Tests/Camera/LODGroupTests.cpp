// LOD groups and their manager: level selection for perspective and orthographic cameras, the
// cross-fade values of the visible records, the renderers a group claims, disabled and inactive
// groups, entries moving inside the manager, transform changes, more than eight levels, the
// stored form, the quality settings' values and the profiler marker.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/Filters/Pipeline.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Serialize/TransferFunctions/GenerateIDFunctor.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Utilities/LODUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Camera/CameraCullingTestSupport.h"
#include "Tests/Misc/ObjectTransferTestSupport.h"

namespace
{
// Find and Count compare the whole text, so this must match the logged message letter for letter.
// The refused group is named before the one that holds the renderer.
const char* const kTwoGroups = "Renderer 'Shared' is registered with more than one LODGroup ('Second' and 'First').";
const char* const kTooManyLevels = "SetLODs: Attempting to set more then the maximum number of LODS (8) clamping";

struct LoggedMessage
{
    // A copy of the characters, so that the record does not depend on the string passed to the
    // hook.
    std::string text;
    int mode;
    int instanceID;
};
// The hook is a plain function with no object to write to, so the messages collect at file scope.
// Two recorders alive at once would share this list, and the first one destroyed would remove the
// hook for both.
std::vector<LoggedMessage> s_Logged;

void RecordMessage(const EngineString& message, EngineString&, EngineString&, int, EngineString&, int&, int mode,
                   int instanceID)
{
    s_Logged.push_back({message.c_str(), mode, instanceID});
}

// Messages with their mode bits and context while alive.
class ScopedMessageRecorder
{
public:
    ScopedMessageRecorder()
    {
        // Cleared before the hook goes in, so messages of an earlier test cannot be found.
        s_Logged.clear();
        SetLogPreprocessHook(&RecordMessage);
    }
    ~ScopedMessageRecorder() { SetLogPreprocessHook(nullptr); }
    // Returns the first message with exactly this text, or null. The pointer leads into the vector
    // and may dangle once another message is logged, so it has to be read before further calls
    // that can log.
    const LoggedMessage* Find(const char* text) const
    {
        for (const LoggedMessage& m : s_Logged)
            if (m.text == text)
                return &m;
        return nullptr;
    }
    size_t Count(const char* text) const
    {
        return size_t(std::count_if(s_Logged.begin(), s_Logged.end(), [&](const LoggedMessage& m) { return m.text == text; }));
    }
};

struct Level
{
    float height;
    // The same renderer may appear in several levels; it then gets one mask bit for each of them.
    std::vector<Renderer*> renderers;
};

LODGroup::LODArray MakeLevels(const std::vector<Level>& levels)
{
    // Levels keep their order, including empty ones, and their number is not limited.
    // NineLevelsFromAScriptOrAFileKeepEight relies on that to pass nine.
    LODGroup::LODArray lods;
    for (const Level& level : levels)
    {
        LOD lod;
        lod.screenRelativeHeight = level.height;
        for (Renderer* renderer : level.renderers)
        {
            LODRenderer entry;
            entry.renderer = PPtr<Renderer>(renderer);
            lod.renderers.push_back(entry);
        }
        lods.push_back(lod);
    }
    return lods;
}

// The culling camera with a field of view of 90 degrees; the manager's bias and maximum level
// are put back after each case.
class LODGroupTest : public CameraCullingTest
{
protected:
    LODGroupTest()
    {
        // The manager outlives the test, so its values are read before a test body can change
        // them. The destructor writes them back.
        savedBias = GetLODGroupManager().GetLODBias();
        savedMaximumLevel = GetLODGroupManager().GetMaximumLODLevel();
        camera->SetFov(90.0f);
    }
    ~LODGroupTest() override
    {
        GetLODGroupManager().SetLODBias(savedBias);
        GetLODGroupManager().SetMaximumLODLevel(savedMaximumLevel);
    }
    // A group of the size on an active game object of its own at the position.
    LODGroup* MakeGroup(const char* name, const Vector3f& position, float size, const std::vector<Level>& levels)
    {
        Vorna::GameObject* go = MakeGameObject(name);
        // The objects in this list are left to the fixture. A test that destroys one itself has to
        // take it out first, as DestroyedRenderersAndGroupsLeaveNoPointersBehind does.
        made.push_back(go);
        go->QueryComponent<Transform>()->SetPosition(position);
        LODGroup* group = NewTestObject<LODGroup>();
        // Sets the defaults, size 1 and no levels, before the component joins the game object and
        // awakes.
        group->Reset();
        go->AddComponentInternal(group);
        group->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        // The group is already awake, so SetSize and SetLODs both register it again. Because the
        // size comes first, while there are no levels, a renderer that is refused is reported once
        // by this method and not twice.
        group->SetSize(size);
        group->SetLODs(MakeLevels(levels));
        return group;
    }
    // Looks the slot up through the renderer's current scene handle at each call, so a test sees
    // the slot as it is now.
    const SceneRendererSlot& SlotOf(const Renderer* renderer) { return GetScene().GetRendererNode(renderer->GetSceneHandle()); }
    void Place(const Vector3f& position) { camera->GetGameObject().QueryComponent<Transform>()->SetPosition(position); }
    // The visible renderers' names and fades after a cull.
    std::map<std::string, float> CullFades()
    {
        camera->Cull();
        std::map<std::string, float> out;
        // The name is the key, so renderers within one test need different names. A renderer that
        // was not drawn is missing from the map, and the keys come out sorted.
        for (const VisibleRendererRecord& record : camera->GetVisibleRenderers())
            out[Renderer::FromBaseRenderer(const_cast<BaseRenderer*>(record.renderer))->GetName()] = record.lodFade;
        return out;
    }

    float savedBias = 1.0f;
    int savedMaximumLevel = 0;
};
}  // namespace

// One group at the origin, size 2, levels at heights 0.5, 0.25 and 0.1: switching distances
// size / height = 4, 8 and 20. With a field of view of 90 degrees tan(45) = 1, so k = 2 / bias
// and a camera r away sees D = k * r; an orthographic camera of size s has k = 2 s / bias. A
// transition height of 0.1 gives a fade distance of 2 / 0.4 - 2 / 0.5 = 1.
TEST_F(LODGroupTest, LevelSelectionOverPerspectiveAndOrthographicCameras)
{
    // Many cases sit exactly on a switching distance with a tolerance of 0. They hold only if the
    // tangent comes out as exactly 1, so this is checked before anything else.
    ASSERT_EQ(1.0f, std::tan(90.0f * 2.0f * 3.14159265358979f / 360.0f * 0.5f));
    TestRenderer* r0 = MakeRenderer("R0", Vector3f(0, 0, 0));
    TestRenderer* r1 = MakeRenderer("R1", Vector3f(0, 0, 0));
    TestRenderer* r2 = MakeRenderer("R2", Vector3f(0, 0, 0));
    TestRenderer* r01 = MakeRenderer("R01", Vector3f(0, 0, 0));
    // R01 belongs to levels 0 and 1 and so has the bits 1 + 2 = 3. It shows what happens to a
    // renderer when both levels of a cross-fade contain it.
    LODGroup* group = MakeGroup("Group", Vector3f(0, 0, 0), 2.0f, {{0.5f, {r0, r01}}, {0.25f, {r1, r01}}, {0.1f, {r2}}});
    const int index = group->GetLODGroupIndex();
    // A registered group has an index above 0; a disabled one has 0 and a deactivated one -1.
    ASSERT_GT(index, 0);

    struct Case
    {
        const char* what;
        bool orthographic;
        float at;           // perspective: the camera's distance; orthographic: its size
        float bias;
        int maximumLevel;
        int forcedLevel;    // -1: none
        float transition;
        // Bit i stands for level i: 1, 2 and 4 are single levels, 3 and 6 cross-fades between
        // neighbours, 0 means that nothing is selected.
        int mask;
        // 1 for a single level, 0 when nothing is selected, otherwise the share of the lower
        // level: the distance left to the switch divided by the fade distance.
        float fade;
        float tolerance;
    };
    // At 1.875 with transition 0.1, D = 3.75 lies 0.25 before the switch at 4, and the fade
    // distance is 1, so levels 0 and 1 blend with fade 0.25. At 1.5, D = 3 and the remaining 1
    // equals the fade distance, so level 0 stands alone. With transition 0.00002 the fade distance
    // is about 0.00016 and the remainder about 0.00008, hence roughly 0.5 and a tolerance for
    // rounding.
    const Case cases[] = {
        {"near: level 0", false, 1, 1, 0, -1, 0, 1, 1, 0},
        {"exactly level 0's distance takes level 1", false, 2, 1, 0, -1, 0, 2, 1, 0},
        {"between levels 1 and 2", false, 3, 1, 0, -1, 0, 2, 1, 0},
        {"exactly level 1's distance takes level 2", false, 4, 1, 0, -1, 0, 4, 1, 0},
        {"exactly the largest distance selects nothing", false, 10, 1, 0, -1, 0, 0, 0, 0},
        {"beyond the largest distance culls", false, 11, 1, 0, -1, 0, 0, 0, 0},
        {"bias 2: level 0 at 1.75 times the distance", false, 3.5f, 2, 0, -1, 0, 1, 1, 0},
        {"bias 2: level 1 from twice the distance", false, 4, 2, 0, -1, 0, 2, 1, 0},
        {"bias 2: level 2 up to twice the distance", false, 19, 2, 0, -1, 0, 4, 1, 0},
        {"bias 2: culled from twice the largest distance", false, 20, 2, 0, -1, 0, 0, 0, 0},
        {"maximum level 1 never selects level 0", false, 1, 1, 1, -1, 0, 2, 1, 0},
        {"maximum level 1 keeps the distances", false, 4, 1, 1, -1, 0, 4, 1, 0},
        {"forced level 2 up close", false, 1, 1, 0, 2, 0, 4, 1, 0},
        {"forced level 0 beyond the largest distance", false, 11, 1, 0, 0, 0.1f, 1, 1, 0},
        {"cross-fade between levels 0 and 1", false, 1.875f, 1, 0, -1, 0.1f, 3, 0.25f, 0},
        {"f equal to the fade distance: no cross-fade", false, 1.5f, 1, 0, -1, 0.1f, 1, 1, 0},
        {"cross-fade between levels 1 and 2", false, 3.75f, 1, 0, -1, 0.1f, 6, 0.5f, 0},
        {"transition 0.00001: no cross-fade", false, 1.99996f, 1, 0, -1, 0.00001f, 1, 1, 0},
        {"transition 0.00002 fades", false, 1.99996f, 1, 0, -1, 0.00002f, 3, 0.5f, 0.02f},
        {"orthographic: level 0", true, 1, 1, 0, -1, 0, 1, 1, 0},
        {"orthographic: exactly level 0's distance takes level 1", true, 2, 1, 0, -1, 0, 2, 1, 0},
        {"orthographic: exactly level 1's distance takes level 2", true, 4, 1, 0, -1, 0, 4, 1, 0},
        {"orthographic: the largest distance selects nothing", true, 10, 1, 0, -1, 0, 0, 0, 0},
        {"orthographic: bias 2", true, 4, 2, 0, -1, 0, 2, 1, 0},
        {"orthographic: maximum level 1", true, 1, 1, 1, -1, 0, 2, 1, 0},
        {"orthographic: forced level 0", true, 10, 1, 0, 0, 0, 1, 1, 0},
        {"orthographic: cross-fade", true, 1.875f, 1, 0, -1, 0.1f, 3, 0.25f, 0},
        {"orthographic: f equal to the fade distance", true, 1.5f, 1, 0, -1, 0.1f, 1, 1, 0},
        {"orthographic: transition 0.00001", true, 1.99996f, 1, 0, -1, 0.00001f, 1, 1, 0},
    };
    for (const Case& c : cases)
    {
        GetLODGroupManager().SetLODBias(c.bias);
        GetLODGroupManager().SetMaximumLODLevel(c.maximumLevel);
        group->SetScreenRelativeTransitionHeight(c.transition);
        // The setters must not move the group to another entry, because the checks below keep
        // using the index read at the start.
        ASSERT_EQ(index, group->GetLODGroupIndex()) << c.what;
        // Comparing floats exactly works here because the table holds the same literal.
        if (c.transition == 0.1f)
        {
            EXPECT_FLOAT_EQ(1.0f, GetLODGroupManager().GetEntry(index).fadeDistance) << c.what;
        }
        // A forced level lasts until it is replaced, so it is written for each case, with -1 to
        // lift it.
        ForceLOD(*group, c.forcedLevel);
        camera->SetOrthographic(c.orthographic);
        camera->SetOrthographicSize(c.orthographic ? c.at : 5.0f);
        // The distance of an orthographic camera has no part in D, so it stays 5 away and its size
        // varies instead. The perspective camera stands c.at away from the group at the origin.
        Place(Vector3f(0, 0, c.orthographic ? -5.0f : -c.at));

        // The cull computes mask and fade, so it has to run before they are read from the manager.
        const std::map<std::string, float> fades = CullFades();
        EXPECT_EQ(c.mask, GetLODGroupManager().GetMask(index)) << c.what;
        EXPECT_NEAR(c.fade, GetLODGroupManager().GetFade(index), c.tolerance) << c.what;
        // Each renderer is drawn when one of its levels is selected.
        const std::pair<const char*, int> levels[] = {{"R0", 1}, {"R1", 2}, {"R2", 4}, {"R01", 3}};
        for (const auto& renderer : levels)
        {
            const bool drawn = fades.count(renderer.first) != 0;
            // A renderer is drawn when its own bits and the selected mask share at least one. R01
            // with bits 3 is drawn for masks 1, 2, 3 and 6, but not for 4.
            EXPECT_EQ((c.mask & renderer.second) != 0, drawn) << c.what << " " << renderer.first;
            if (!drawn)
                continue;
            // One selected level: no fade. Two: the lower level gets the fade, the upper its
            // complement, a renderer in both none.
            float expected = 0.999f;
            // Isolates the lowest set bit, the more detailed of the two levels: for mask 6 this
            // gives 2.
            const int lower = c.mask & -c.mask;
            // With mask 3 and fade 0.25, R0 is expected at 0.25, R1 at 0.75 and R01 at 0.999, the
            // value a record has without a fade.
            if (c.mask != lower && (renderer.second & c.mask) != c.mask)
                expected = std::min(0.999f, (renderer.second & lower) ? c.fade : 1.0f - c.fade);
            EXPECT_NEAR(expected, fades.at(renderer.first), c.tolerance + 1e-6f) << c.what << " " << renderer.first;
        }
    }
    // Leaves no forced level behind, whichever case comes last in the table.
    ForceLOD(*group, -1);
}

TEST_F(LODGroupTest, GroupsClaimTheirRenderersAndASecondGroupIsRefused)
{
    TestRenderer* shared = MakeRenderer("Shared", Vector3f(0, 0, 5));
    // Created without joining the scene, so at registration the group finds no slot of this
    // renderer to fill.
    TestRenderer* late = MakeRenderer("Late", Vector3f(0, 0, 5), false);
    TestRenderer* other = MakeRenderer("Other", Vector3f(0, 0, 5));
    LODGroup* first = MakeGroup("First", Vector3f(0, 0, 5), 2.0f, {{0.5f, {shared, late}}, {0.25f, {shared}}});
    EXPECT_EQ(first, shared->GetLODGroup());
    EXPECT_EQ(first->GetLODGroupIndex(), SlotOf(shared).lodGroupIndex);
    // Levels 0 and 1 both list the renderer: 1 + 2 = 3.
    EXPECT_EQ(3u, SlotOf(shared).lodMask);
    // A renderer that joins the scene after the group was registered takes its bits from the group.
    UpdateAllRenderers();
    EXPECT_EQ(first->GetLODGroupIndex(), SlotOf(late).lodGroupIndex);
    EXPECT_EQ(1u, SlotOf(late).lodMask);

    ScopedMessageRecorder recorder;
    // Here the shared renderer is in level 1. A claim by this group would turn its mask from 3
    // into 2, which the checks below would notice.
    LODGroup* second = MakeGroup("Second", Vector3f(0, 0, 5), 2.0f, {{0.5f, {other}}, {0.1f, {shared}}});
    const LoggedMessage* message = recorder.Find(kTwoGroups);
    ASSERT_NE(nullptr, message);
    EXPECT_EQ(512, message->mode);
    // The message points to the renderer as its context, not to either group.
    EXPECT_EQ(shared->GetInstanceID(), message->instanceID);
    EXPECT_EQ(first, shared->GetLODGroup());
    EXPECT_EQ(first->GetLODGroupIndex(), SlotOf(shared).lodGroupIndex);
    EXPECT_EQ(3u, SlotOf(shared).lodMask);
    // The refused renderer is also kept out of the second group's cached list, although its levels
    // still name it.
    EXPECT_EQ((std::vector<Renderer*>{other}),
              std::vector<Renderer*>(second->GetCachedRenderers().begin(), second->GetCachedRenderers().end()));
    // The refusal comes again at every registration of the second group.
    second->SetSize(3.0f);
    // One message came from SetLODs inside MakeGroup, the other from the SetSize just above.
    EXPECT_EQ(2u, recorder.Count(kTwoGroups));

    // Once the first group lets go, the second claims the renderer at its next registration.
    first->Deactivate(Vorna::kNormalDeactivate);
    EXPECT_EQ(nullptr, shared->GetLODGroup());
    EXPECT_EQ(0, SlotOf(shared).lodGroupIndex);
    EXPECT_EQ(0u, SlotOf(shared).lodMask);
    // Any registration would do; setting the size is what triggers it here.
    second->SetSize(2.0f);
    EXPECT_EQ(second, shared->GetLODGroup());
    EXPECT_EQ(2u, SlotOf(shared).lodMask);
}

TEST_F(LODGroupTest, DisabledGroupHidesItsRenderersAndInactiveGroupLeavesThemAlone)
{
    TestRenderer* near = MakeRenderer("Near", Vector3f(0, 0, 5));
    TestRenderer* far = MakeRenderer("Far", Vector3f(0, 0, 5));
    MakeRenderer("Plain", Vector3f(0, 0, 5));
    // The switching distances are 2 / 0.5 = 4 and 2 / 0.01 = 200.
    LODGroup* group = MakeGroup("Group", Vector3f(0, 0, 5), 2.0f, {{0.5f, {near}}, {0.01f, {far}}});
    // D = 2 * 5 = 10: level 1.
    EXPECT_EQ((std::vector<std::string>{"Far", "Plain"}), [&] {
        std::vector<std::string> names;
        for (const auto& entry : CullFades())
            names.push_back(entry.first);
        return names;
    }());

    const size_t entries = GetLODGroupManager().GetEntryCount();
    // Disabling gives up the entry but not the claim. The renderers keep their masks and point to
    // index 0, whose mask is 0, so no level of theirs can match and they stay hidden. A renderer
    // outside any group has mask 0 instead and is drawn.
    group->SetEnabled(false);
    EXPECT_EQ(0, group->GetLODGroupIndex());
    EXPECT_EQ(entries - 1, GetLODGroupManager().GetEntryCount());
    EXPECT_EQ(0, SlotOf(near).lodGroupIndex);
    EXPECT_EQ(1u, SlotOf(near).lodMask);
    EXPECT_EQ(2u, SlotOf(far).lodMask);
    EXPECT_EQ((std::map<std::string, float>{{"Plain", 0.999f}}), CullFades());
    EXPECT_EQ(0, GetLODGroupManager().GetMask(0));

    // Enabled again first, so that the deactivation below starts from a registered group.
    group->SetEnabled(true);
    group->GetGameObject().Deactivate();
    EXPECT_EQ(-1, group->GetLODGroupIndex());
    // Unlike disabling, deactivation releases the renderers: their masks go to 0 and they are
    // drawn as if they had no group.
    EXPECT_EQ(nullptr, near->GetLODGroup());
    EXPECT_EQ(0u, SlotOf(near).lodMask);
    EXPECT_EQ(0u, SlotOf(far).lodMask);
    EXPECT_EQ((std::map<std::string, float>{{"Far", 0.999f}, {"Near", 0.999f}, {"Plain", 0.999f}}), CullFades());

    // Activation registers the group again.
    group->GetGameObject().Activate();
    EXPECT_GT(group->GetLODGroupIndex(), 0);
    EXPECT_EQ(group, far->GetLODGroup());
    EXPECT_EQ(2u, SlotOf(far).lodMask);
}

TEST_F(LODGroupTest, RemovingAGroupMovesTheLastEntryAndItsRenderersFollow)
{
    TestRenderer* a = MakeRenderer("A", Vector3f(0, 0, 5));
    TestRenderer* c = MakeRenderer("C", Vector3f(0, 0, 5));
    LODGroup* first = MakeGroup("First", Vector3f(0, 0, 5), 2.0f, {{0.5f, {a}}});
    LODGroup* middle = MakeGroup("Middle", Vector3f(0, 0, 5), 2.0f, {{0.5f, {}}});
    // Position and size differ from the other two groups, so the moved entry can be recognised by
    // its contents.
    LODGroup* last = MakeGroup("Last", Vector3f(30, 0, 5), 4.0f, {{0.5f, {c}}});
    const int firstIndex = first->GetLODGroupIndex();
    const size_t entries = GetLODGroupManager().GetEntryCount();
    // A new entry goes to the end, so the group registered last has the highest index.
    ASSERT_EQ(int(entries) - 1, last->GetLODGroupIndex());

    first->Deactivate(Vorna::kNormalDeactivate);
    EXPECT_EQ(-1, first->GetLODGroupIndex());
    EXPECT_EQ(entries - 1, GetLODGroupManager().GetEntryCount());
    // The last entry fills the gap, which means that the index of a group can change when another
    // one leaves. Both the group and the slots of its renderers have to follow, or they would
    // refer to the wrong entry.
    EXPECT_EQ(firstIndex, last->GetLODGroupIndex());
    EXPECT_EQ(firstIndex, SlotOf(c).lodGroupIndex);
    const LODGroupEntry& moved = GetLODGroupManager().GetEntry(firstIndex);
    EXPECT_EQ(last, moved.group);
    EXPECT_FLOAT_EQ(30.0f, moved.worldReferencePoint.x);
    // Size over height, 4 / 0.5 = 8. The removed group's value would have been 4.
    EXPECT_FLOAT_EQ(8.0f, moved.distances[0]);
    EXPECT_NE(firstIndex, middle->GetLODGroupIndex());
    // The moved group still selects its level: C at D = 2 * |(30, 0, 0) + (0, 0, 5)| < 8 is not drawn.
    EXPECT_EQ((std::map<std::string, float>{{"A", 0.999f}}), CullFades());
}

TEST_F(LODGroupTest, DestroyedRenderersAndGroupsLeaveNoPointersBehind)
{
    TestRenderer* kept = MakeRenderer("Kept", Vector3f(0, 0, 5));
    TestRenderer* gone = MakeRenderer("Gone", Vector3f(0, 0, 5));
    LODGroup* group = MakeGroup("Group", Vector3f(0, 0, 5), 2.0f, {{0.5f, {gone, kept}}});
    ASSERT_EQ(2u, group->GetCachedRenderers().size());
    Vorna::GameObject* goneObject = &gone->GetGameObject();
    // Taken out of the fixture's list before the destruction, so it is not destroyed a second time
    // at the end.
    made.erase(std::find(made.begin(), made.end(), goneObject));
    DestroyHierarchy(goneObject);
    // A destroyed renderer removes itself from the group's cached list, without any call on the
    // group.
    EXPECT_EQ((std::vector<Renderer*>{kept}),
              std::vector<Renderer*>(group->GetCachedRenderers().begin(), group->GetCachedRenderers().end()));
    // Re-registering walks the cached list and the levels, whose reference no longer resolves.
    group->SetSize(3.0f);
    EXPECT_EQ(1u, group->GetCachedRenderers().size());

    // A group destroyed without deactivation gives up its entry and its renderers.
    const size_t entries = GetLODGroupManager().GetEntryCount();
    const int index = group->GetLODGroupIndex();
    // Detached from its game object first, so that the object, which lives on, is not left with a
    // pointer to the destroyed component.
    Vorna::GameObject::RemoveComponentFromGameObjectInternal(*group);
    DestroySingleObject(group);
    EXPECT_EQ(entries - 1, GetLODGroupManager().GetEntryCount());
    EXPECT_EQ(nullptr, kept->GetLODGroup());
    EXPECT_EQ(0, SlotOf(kept).lodGroupIndex);
    EXPECT_EQ(0u, SlotOf(kept).lodMask);
    // Starts at 1, since entry 0 belongs to no group. The old pointer is compared and not
    // followed, as the group no longer exists.
    for (size_t e = 1; e < GetLODGroupManager().GetEntryCount(); ++e)
        EXPECT_NE(group, GetLODGroupManager().GetEntry(int(e)).group) << index;
}

TEST_F(LODGroupTest, TransformChangesMoveTheReferencePointAndScaleRebuildsTheEntry)
{
    // Levels without renderers are enough here, because the test reads the entry's point and
    // distances alone.
    LODGroup* group = MakeGroup("Group", Vector3f(1, 2, 3), 2.0f, {{0.5f, {}}, {0.25f, {}}});
    group->SetLocalReferencePoint(Vector3f(0, 1, 0));
    const int index = group->GetLODGroupIndex();
    Transform& transform = *group->GetGameObject().QueryComponent<Transform>();
    EXPECT_EQ(Vector3f(1, 3, 3), GetLODGroupManager().GetEntry(index).worldReferencePoint);

    transform.SetPosition(Vector3f(10, 0, 0));
    // A reference, so the checks after the scale change read the entry as it is then. This holds
    // while no group is added or removed; the index check below confirms that the rebuild kept the
    // place.
    const LODGroupEntry& entry = GetLODGroupManager().GetEntry(index);
    EXPECT_EQ(Vector3f(10, 1, 0), entry.worldReferencePoint);
    // Moving leaves the distances alone: still 2 / 0.5 = 4.
    EXPECT_FLOAT_EQ(4.0f, entry.distances[0]);

    // Scale 3 on one axis: the largest component of the lossy scale multiplies the size and the point.
    transform.SetLocalScale(Vector3f(1, 3, -1));
    // The scaled size is 2 * 3 = 6, so the levels switch at 6 / 0.5 = 12 and 6 / 0.25 = 24. The
    // largest of these is kept squared.
    EXPECT_FLOAT_EQ(12.0f, entry.distances[0]);
    EXPECT_FLOAT_EQ(24.0f, entry.distances[1]);
    EXPECT_FLOAT_EQ(24.0f * 24.0f, entry.maxDistanceSqr);
    // The local point (0, 1, 0) becomes (0, 3, 0) before the position is added.
    EXPECT_EQ(Vector3f(10, 3, 0), entry.worldReferencePoint);
    EXPECT_EQ(index, group->GetLODGroupIndex());

    // An unregistered group ignores the message; its next registration reads the transform.
    group->GetGameObject().Deactivate();
    transform.SetPosition(Vector3f(-5, 0, 0));
    group->GetGameObject().Activate();
    // The scale of 3 still applies, so the point is again 3 above the new position.
    EXPECT_EQ(Vector3f(-5, 3, 0), GetLODGroupManager().GetEntry(group->GetLODGroupIndex()).worldReferencePoint);
}

namespace
{
// LODGroup's stored layout with any number of levels, to write what SetLODs would refuse.
struct StoredGroup
{
    PPtr<Vorna::GameObject> gameObject;
    Vector3f point = Vector3f(0, 0, 0);
    float size = 2.0f;
    float transition = 0.0f;
    LODGroup::LODArray lods;
    bool enabled = true;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Order, names and types have to agree with what LODGroup reads, with the flag last. A
        // difference would shift the fields that follow it.
        transfer.Transfer(gameObject, "m_GameObject");
        transfer.Transfer(point, "m_LocalReferencePoint");
        transfer.Transfer(size, "m_Size");
        transfer.Transfer(transition, "m_ScreenRelativeTransitionHeight");
        transfer.Transfer(lods, "m_LODs");
        transfer.Transfer(enabled, "m_Enabled");
    }
};
}  // namespace

TEST_F(LODGroupTest, NineLevelsFromAScriptOrAFileKeepEight)
{
    std::vector<Level> nine;
    std::vector<TestRenderer*> renderers;
    float height = 0.9f;
    // Halving keeps the heights falling: 0.9, 0.45, 0.225 and so on.
    for (int i = 0; i < 9; ++i, height *= 0.5f)
    {
        renderers.push_back(MakeRenderer(("L" + std::to_string(i)).c_str(), Vector3f(0, 0, 5)));
        nine.push_back({height, {renderers.back()}});
    }

    ScopedMessageRecorder recorder;
    LODGroup* group = MakeGroup("Group", Vector3f(0, 0, 5), 2.0f, nine);
    const LoggedMessage* message = recorder.Find(kTooManyLevels);
    ASSERT_NE(nullptr, message);
    EXPECT_EQ(512, message->mode);
    // For this message the context is the group.
    EXPECT_EQ(group->GetInstanceID(), message->instanceID);
    EXPECT_EQ(8, group->GetLODCount());
    EXPECT_EQ(8, GetLODGroupManager().GetEntry(group->GetLODGroupIndex()).lodCount);
    EXPECT_EQ(8u, group->GetCachedRenderers().size());
    // The ninth renderer is not claimed, so it stays free of the group.
    EXPECT_EQ(nullptr, renderers[8]->GetLODGroup());
    // Level 7 is the last one kept, and its bit is 1 << 7 = 128.
    EXPECT_EQ(128u, SlotOf(renderers[7]).lodMask);

    // The same nine levels read from a stored form: every loop stops at eight, before and after
    // the consistency check cuts the list.
    StoredGroup stored;
    // Refers to the game object the group already sits on, so reading the data back does not
    // detach it.
    stored.gameObject = PPtr<Vorna::GameObject>(&group->GetGameObject());
    stored.lods = MakeLevels(nine);
    const ByteArray bytes = WriteWith<false>([&](StreamedBinaryWrite<false>& transfer) { stored.Transfer(transfer); });
    // Releases the renderers claimed through the old list before the read replaces the levels.
    group->Deactivate(Vorna::kNormalDeactivate);
    ASSERT_EQ(bytes.size(), ReadObject(*group, bytes));
    // Reading does not cut the list, so code that walks the levels must stop at eight by itself
    // until CheckConsistency has run.
    ASSERT_EQ(9, group->GetLODCount());
    group->AwakeFromLoad(kDefaultAwakeFromLoad);
    const int index = group->GetLODGroupIndex();
    ASSERT_GT(index, 0);
    EXPECT_EQ(8, GetLODGroupManager().GetEntry(index).lodCount);
    EXPECT_EQ(8u, group->GetCachedRenderers().size());
    EXPECT_EQ(nullptr, renderers[8]->GetLODGroup());
    // Start values that no correct answer matches, so it shows that the call writes both. The
    // ninth level adds no bit, which leaves the mask at 0.
    int reportedIndex = -2;
    UInt32 mask = 1;
    group->GetLODGroupIndexAndMask(*renderers[8], &reportedIndex, &mask);
    EXPECT_EQ(index, reportedIndex);
    EXPECT_EQ(0u, mask);
    // Level 7 has a height of about 0.007 and so ends near distance 284. From here D is about
    // 2000, beyond all eight levels.
    Place(Vector3f(0, 0, -1000));
    camera->Cull();
    group->CheckConsistency();
    EXPECT_EQ(8, group->GetLODCount());
}

TEST_F(LODGroupTest, StoredFormRoundTripsInBothByteOrders)
{
    TestRenderer* a = MakeRenderer("A", Vector3f(0, 0, 5));
    TestRenderer* b = MakeRenderer("B", Vector3f(0, 0, 5));
    LODGroup* source = MakeGroup("Source", Vector3f(0, 0, 5), 3.0f, {{0.6f, {a, b}}, {0.2f, {b}}});
    source->SetLocalReferencePoint(Vector3f(1, 2, 3));
    source->SetScreenRelativeTransitionHeight(0.05f);
    // The flag is true by default, so a stored false shows that it is really written and read.
    source->SetEnabled(false);

    // A bare component serves as a measure: the size of a reference is taken from its stored form
    // rather than assumed.
    Pipeline* bare = NewTestObject<Pipeline>();
    const size_t componentBytes = WriteObject(*bare).size();
    DestroySingleObject(bare);
    const size_t pptrBytes = componentBytes;  // the component stores its game object reference alone
    // Point 12, size 4, transition 4, count 4, then per level height, count and references, then the
    // flag, with no alignment.
    const size_t expectedSize = componentBytes + 12 + 4 + 4 + 4 + (4 + 4 + 2 * pptrBytes) + (4 + 4 + pptrBytes) + 1;
    for (bool bigEndian : {false, true})
    {
        const ByteArray bytes = WriteObject(*source, bigEndian);
        ASSERT_EQ(expectedSize, bytes.size()) << bigEndian;
        EXPECT_EQ(0, bytes[bytes.size() - 1]) << bigEndian;
        // The count follows the point, the size and the transition: 12 + 4 + 4 = 20 bytes after
        // the component's part.
        const size_t countOffset = componentBytes + 20;
        // The count is a four-byte integer, so its low byte comes last in big-endian data and
        // first otherwise.
        EXPECT_EQ(2, bytes[countOffset + (bigEndian ? 3 : 0)]) << bigEndian;

        LODGroup* copy = NewTestObject<LODGroup>();
        EXPECT_EQ(bytes.size(), ReadObject(*copy, bytes, bigEndian)) << bigEndian;
        EXPECT_EQ(Vector3f(1, 2, 3), copy->GetLocalReferencePoint()) << bigEndian;
        EXPECT_FLOAT_EQ(3.0f, copy->GetSize()) << bigEndian;
        EXPECT_FLOAT_EQ(0.05f, copy->GetScreenRelativeTransitionHeight()) << bigEndian;
        EXPECT_FALSE(copy->GetEnabled()) << bigEndian;
        ASSERT_EQ(2, copy->GetLODCount()) << bigEndian;
        EXPECT_FLOAT_EQ(0.2f, copy->GetLODs()[1].screenRelativeHeight) << bigEndian;
        ASSERT_EQ(2u, copy->GetLODs()[0].renderers.size()) << bigEndian;
        // Instance IDs are compared, so the references do not have to be resolved to objects.
        EXPECT_EQ(b->GetInstanceID(), copy->GetLODs()[0].renderers[1].renderer.GetInstanceID()) << bigEndian;
        EXPECT_EQ(b->GetInstanceID(), copy->GetLODs()[1].renderers[0].renderer.GetInstanceID()) << bigEndian;
        DestroySingleObject(copy);
    }

    TypeTree tree;
    BuildObjectTree(*source, tree);
    EXPECT_EQ("LODGroup", tree.m_Type);
    EXPECT_EQ("Base", tree.m_Name);
    EXPECT_EQ("LOD", FindField(tree, "m_LODs.Array.data").m_Type);
    EXPECT_EQ("LODRenderer", FindField(tree, "m_LODs.Array.data.renderers.Array.data").m_Type);
    EXPECT_EQ("PPtr<Renderer>", FindField(tree, "m_LODs.Array.data.renderers.Array.data.renderer").m_Type);
    EXPECT_EQ("float", FindField(tree, "m_ScreenRelativeTransitionHeight").m_Type);
    EXPECT_EQ(1, FindField(tree, "m_Enabled").m_MetaFlag & 1);
    EXPECT_EQ(0, FindField(tree, "m_Size").m_MetaFlag & 1);

    // The pointer remapping visits the game object and every level's references in order.
    struct RecordingIDs : GenerateIDFunctor
    {
        std::vector<int> ids;
        int GenerateInstanceID(int oldInstanceID, int) override
        {
            ids.push_back(oldInstanceID);
            // Handing back the same ID leaves the source's references unchanged while they are
            // recorded.
            return oldInstanceID;
        }
    } functor;
    RemapPPtrTransfer remap(0, false);
    remap.SetGenerateIDFunctor(&functor);
    source->Transfer(remap);
    // B appears twice because both levels list it; repeated references are visited again, not
    // merged.
    EXPECT_EQ((std::vector<int>{source->GetGameObject().GetInstanceID(), a->GetInstanceID(), b->GetInstanceID(),
                                b->GetInstanceID()}),
              functor.ids);
}

TEST_F(LODGroupTest, ResetsAndTheConsistencyCheck)
{
    LODGroup* group = MakeGroup("Group", Vector3f(0, 0, 0), 5.0f, {{0.5f, {}}});
    // Fills in four levels in place of the single one. Reset below instead empties the list and
    // puts size and transition back to their defaults.
    group->SmartReset();
    ASSERT_EQ(4, group->GetLODCount());
    EXPECT_FLOAT_EQ(0.6f, group->GetLODs()[1].screenRelativeHeight);
    EXPECT_FLOAT_EQ(0.3f, group->GetLODs()[2].screenRelativeHeight);
    EXPECT_FLOAT_EQ(0.1f, group->GetLODs()[3].screenRelativeHeight);
    group->Reset();
    EXPECT_EQ(0, group->GetLODCount());
    EXPECT_FLOAT_EQ(1.0f, group->GetSize());
    EXPECT_FLOAT_EQ(0.0f, group->GetScreenRelativeTransitionHeight());
}

TEST_F(LODGroupTest, QualitySettingsWriteTheBiasAndTheMaximumLevel)
{
    QualitySettingsServices services;
    // The settings reach the manager through these function pointers, so they have to be installed
    // before a value is set.
    services.setLODBias = &SetLODGroupManagerLODBias;
    services.setMaximumLODLevel = &SetLODGroupManagerMaximumLODLevel;
    SetQualitySettingsServices(services);
    QualitySettings* quality = NewTestObject<QualitySettings>();
    quality->Reset();
    quality->SetLODBias(2.5f);
    quality->SetMaximumLODLevel(3);
    EXPECT_FLOAT_EQ(2.5f, GetLODGroupManager().GetLODBias());
    EXPECT_EQ(3, GetLODGroupManager().GetMaximumLODLevel());
    // Out of range: the settings' check clamps before the manager is written.
    quality->SetMaximumLODLevel(12);
    // Eight levels are numbered 0 to 7, so 12 is cut to 7.
    EXPECT_EQ(7, GetLODGroupManager().GetMaximumLODLevel());
    DestroySingleObject(quality);
    // Empties the services again, so that settings changed in a later test do not reach the
    // manager through them.
    SetQualitySettingsServices(QualitySettingsServices());
}

namespace
{
// The recorder's callbacks below capture nothing, so they write to this list at file scope.
std::vector<std::string> s_Samples;
}

TEST_F(LODGroupTest, EveryCullComputesTheLevelsInsideItsMarker)
{
    MakeGroup("Group", Vector3f(0, 0, 5), 2.0f, {{0.5f, {}}});
    ProfilerRecorder recorder;
    recorder.beginSample = [](ProfilerInformation* information, const Object*) { s_Samples.push_back(information->name); };
    recorder.endSample = [](UInt64) { s_Samples.push_back("end"); };
    SetProfilerRecorder(recorder, Thread::GetCurrentThreadID());
    SetProfilerActive(true);
    // Cleared after the profiler is switched on and just before the culls, so the list holds
    // nothing from the setup.
    s_Samples.clear();
    camera->Cull();
    camera->Cull();
    // Recording stops before the recorder is taken away and before the list is examined.
    SetProfilerActive(false);
    ClearProfilerRecorder();
    // Two culls, two samples: the levels are computed anew even though nothing moved in between.
    EXPECT_EQ(2, std::count(s_Samples.begin(), s_Samples.end(), std::string("LOD.ComputeLOD")));
    const auto at = std::find(s_Samples.begin(), s_Samples.end(), std::string("LOD.ComputeLOD"));
    ASSERT_NE(s_Samples.end(), at);
    // The very next record closes the marker, so no other sample is opened inside it.
    EXPECT_EQ("end", *(at + 1));
}

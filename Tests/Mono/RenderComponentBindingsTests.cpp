// Line and trail renderers, projectors, skyboxes, lens flares, occlusion areas and portals, LOD
// groups and light probes reached from C#: the line's point list and colour bytes, values stored
// as they come, a disabled flare submitted whole when enabled, the LOD list's clamps and order
// check, forced levels, the probes' coefficient lengths and an inactive portal reported open.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/OcclusionArea.h"
#include "Runtime/Camera/OcclusionPortal.h"
#include "Runtime/Camera/OcclusionSceneServices.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/RendererSceneServices.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Filters/LineRenderer.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/Filters/TrailRenderer.h"
#include "Runtime/Graphics/LightProbeGroup.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingArrays.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/Mono/BindingCallTest.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// File-level because the service table takes a plain function pointer, so the recorder has no
// object to keep its state in. Writes pile up across calls until a test clears the list.
std::vector<std::pair<int, bool> > s_PortalWrites;
void RecordPortalWrite(int index, bool open) { s_PortalWrites.push_back(std::make_pair(index, open)); }

// Tests call static C# methods of RenderComponentCalls by name and compare the string that comes
// back, then look at the native component to see what was really stored.
class RenderComponentBindingsTest : public BindingCallTest
{
protected:
    RenderComponentBindingsTest() : BindingCallTest("RenderComponentCalls"), m_Scope(&m_Device) {}

    // className does two jobs: it names the game object and it names the component added beside
    // the Transform, so it must be the engine name of T. A mismatch is recorded by EXPECT_NE,
    // which does not stop the test, and null is returned.
    template<class T>
    T* Make(const char* className, bool activate = true)
    {
        Vorna::GameObject& go = CreateGameObjectWithHideFlags(className, activate, 0, { "Transform", className });
        // Listing the ID hands the object to the test world, so callers do not destroy it
        // themselves.
        world.objects.push_back(go.GetInstanceID());
        T* component = go.QueryComponent<T>();
        EXPECT_NE(component, nullptr) << className;
        return component;
    }
    // Mono takes value arguments as pointers to the values and object arguments as the MonoObject
    // pointers themselves, hence the mix in the array. Only x is passed; the other coordinates are
    // filled in on the script side.
    std::string SetPosition(LineRenderer* line, int index, float x)
    {
        void* arguments[] = { Wrap(line), &index, &x };
        return Call("SetPosition", arguments);
    }
    std::string CallWith(const char* name, Object* self, int value)
    {
        void* arguments[] = { Wrap(self), &value };
        return Call(name, arguments);
    }
    // Floats hold no references, so the block can be copied in one go. The copy is skipped for an
    // empty list, whose data pointer may be null.
    MonoArray* Floats(const std::vector<float>& values)
    {
        MonoArray* array = mono_array_new(mono_domain_get(), GetCommonScriptingClasses().floatSingle, values.size());
        if (!values.empty())
            std::memcpy(GetScriptingArrayData<float>(array), values.data(), values.size() * sizeof(float));
        return array;
    }
    // The element class is Renderer whatever object a wrapper's ID leads to, which lets a test
    // smuggle in a wrapper for something else. A null entry stays a null element.
    MonoArray* Renderers(const std::vector<MonoObject*>& wrappers)
    {
        MonoArray* array = mono_array_new(mono_domain_get(), world.manager->FindClass("Renderer", "VornaEngine"), wrappers.size());
        for (size_t i = 0; i < wrappers.size(); ++i)
            GetScriptingArrayData<MonoObject*>(array)[i] = wrappers[i];
        return array;
    }
    // The answer is the number of levels the group holds after the call, not the number passed in:
    // a refused list answers with the old count. Leaving renderers out passes a null array
    // reference.
    std::string SetLODs(LODGroup& group, const std::vector<float>& heights, MonoArray* renderers = nullptr)
    {
        void* arguments[] = { Wrap(&group), Floats(heights), renderers };
        return Call("SetLODs", arguments);
    }
    // Probes sit at x = 0, 1, 2 and so on, with every coefficient at 1, so a value written later
    // by a script stands out. One coefficient set is added per position, and the last two lists
    // stay empty.
    LightProbes* MakeProbes(int count)
    {
        LightProbes* probes = CreateObjectFromCode<LightProbes>();
        world.objects.push_back(probes->GetInstanceID());
        LightProbes::Positions positions;
        LightProbes::Coefficients coefficients;
        for (int i = 0; i < count; ++i)
        {
            positions.push_back(Vector3f(float(i), 0, 0));
            LightProbeCoefficients set;
            for (float& c : set.sh)
                c = 1.0f;
            coefficients.push_back(set);
        }
        probes->SetBakedData(positions, coefficients, LightProbes::Tetrahedra(), LightProbes::Positions());
        return probes;
    }

    // Must be declared before m_Scope: members are built in declaration order and destroyed in
    // reverse, so the device exists when the scope takes its address and outlives it.
    RecordingGfxDevice m_Device;
    ScopedGfxDevice m_Scope;
};
}  // namespace

TEST_F(RenderComponentBindingsTest, VertexCountsShowHideAndEmptyTheLine)
{
    LineRenderer* line = Make<LineRenderer>("LineRenderer");
    // A null message means that nothing mentioning LineRenderer may be logged in that step. The
    // steps run on one line and build on each other, so their order matters.
    struct Step { int count; size_t points; bool visible; const char* message; };
    const Step steps[] = {
        { 1, 1, false, nullptr },
        { 2, 2, true, nullptr },
        { 5, 5, true, nullptr },
        { -1, 0, false, "LineRenderer.SetVertexCount: Vertex count can't be set to negative value!" },
    };
    for (const Step& s : steps)
    {
        // Point 1 is moved while the line still has two points, so that growing to five can show
        // that old points are kept and only new ones start at the origin.
        if (s.count == 5)
        {
            EXPECT_EQ(SetPosition(line, 1, 1), "set");
        }
        LogCapture log;
        // A negative count still answers "set": the script gets a log message, not an exception,
        // and the line is emptied rather than left at five points.
        EXPECT_EQ(CallWith("SetVertexCount", line, s.count), "set");
        ASSERT_EQ(line->GetPositions().size(), s.points) << s.count;
        // A line needs two points to be drawn, so one point keeps it hidden.
        EXPECT_EQ(line->GetVisible(), s.visible) << s.count;
        EXPECT_EQ(log.Contains(s.message != nullptr ? s.message : "LineRenderer"), s.message != nullptr) << log.Text();
        if (s.count == 2)
        {
            EXPECT_EQ(line->GetPositions()[1], Vector3f(0, 0, 0)) << "the added point is at the origin";
        }
        if (s.count == 5)
        {
            // The helper passed x = 1 for point 1; the 2 in y was added by the script method.
            EXPECT_EQ(line->GetPositions()[1].y, 2.0f) << "the kept points stay";
            EXPECT_EQ(line->GetPositions()[4], Vector3f(0, 0, 0));
        }
    }
}

TEST_F(RenderComponentBindingsTest, PositionsOutsideTheLineAreRefusedAndColoursBecomeBytes)
{
    LineRenderer* line = Make<LineRenderer>("LineRenderer");
    ASSERT_EQ(CallWith("SetVertexCount", line, 2), "set");
    // A copy, not a reference, so that the comparison after the refused calls is against the old
    // points.
    const LineRenderer::PositionArray before = line->GetPositions();
    // With two points the valid indices are 0 and 1, so these are the nearest misses on either
    // side.
    for (int index : { 2, -1 })
    {
        LogCapture log;
        EXPECT_EQ(SetPosition(line, index, 9), "set");
        EXPECT_TRUE(log.Contains("LineRenderer.SetPosition index out of bounds!")) << index;
    }
    EXPECT_TRUE(line->GetPositions() == before) << "no point changed";

    EXPECT_EQ(Call1("SetLine", Wrap(line)), "False");
    // Read from the component rather than from the script's answer, so the checks see the colours
    // after their conversion to channels of 0 to 255.
    const LineParameters& p = line->GetParameters();
    EXPECT_EQ(p.m_StartColor.r, 255);
    EXPECT_EQ(p.m_StartColor.g, 0);
    EXPECT_EQ(p.m_StartColor.b, 128);
    EXPECT_EQ(p.m_EndColor.b, 64);
    EXPECT_EQ(p.m_EndColor.a, 0);
    EXPECT_EQ(p.startWidth, 0.0f);
    EXPECT_EQ(p.endWidth, 0.0f);
    EXPECT_FALSE(line->GetUseWorldSpace());
}

TEST_F(RenderComponentBindingsTest, TrailProjectorAndSkyboxStoreWhatTheyAreGiven)
{
    TrailRenderer* trail = Make<TrailRenderer>("TrailRenderer");
    EXPECT_EQ(Call1("Trail", Wrap(trail)), "-2 3 -1 True");
    // The negative time reaches the component as it is; nothing clamps it to zero on the way.
    EXPECT_EQ(trail->GetTime(), -2.0f);

    Material* material = CreateObjectFromCode<Material>();
    world.objects.push_back(material->GetInstanceID());
    Projector* projector = Make<Projector>("Projector");
    void* arguments[] = { Wrap(projector), Wrap(material) };
    EXPECT_EQ(Call("Projector", arguments), "True False 7 200 50 10 0 -1 True True");

    Skybox* skybox = Make<Skybox>("Skybox");
    void* skyArguments[] = { Wrap(skybox), Wrap(material) };
    EXPECT_EQ(Call("Skybox", skyArguments), "True True");
    // The call was handed a material, yet it ends with the slot cleared, so null here shows that
    // assigning null gets through as well.
    EXPECT_EQ(skybox->GetMaterial(), nullptr);
}

TEST_F(RenderComponentBindingsTest, ADisabledFlareStoresAndIsSubmittedWholeWhenEnabled)
{
    LensFlare* flare = Make<LensFlare>("LensFlare");
    flare->SetEnabled(true);
    // A handle of -1 means the flare is not registered with the manager; any other value is its
    // index into the manager's entries.
    ASSERT_NE(flare->GetHandle(), -1);
    const int handle = flare->GetHandle();
    void* arguments[] = { Wrap(flare), nullptr };
    float brightness = 3;
    // The array holds the address of brightness, so changing the variable later changes the
    // argument of the next call without refilling the array.
    arguments[1] = &brightness;
    EXPECT_EQ(Call("Flare", arguments), "3 0.5 True");
    EXPECT_EQ(GetFlareManager().GetEntries()[handle].brightness, 3.0f) << "a registered flare is re-submitted";

    flare->SetEnabled(false);
    ASSERT_EQ(flare->GetHandle(), -1);
    brightness = 0.75f;
    // With the flare disabled there is no entry to update, so the values can only go to the
    // component. Enabling it must then submit all of them, not just the ones set while it was
    // registered.
    EXPECT_EQ(Call("Flare", arguments), "0.75 0.5 True");
    flare->SetEnabled(true);
    ASSERT_NE(flare->GetHandle(), -1);
    // The handle is read again because registering anew need not give the same index as before.
    const FlareEntry& entry = GetFlareManager().GetEntries()[flare->GetHandle()];
    EXPECT_EQ(entry.brightness, 0.75f);
    EXPECT_EQ(entry.color.b, 1.0f);
    EXPECT_EQ(entry.flare, 0);
}

TEST_F(RenderComponentBindingsTest, AreasStoreAsGivenAndAnInactivePortalIsReportedOpen)
{
    // The service table is global. A copy is kept and only the portal entry is replaced, so the
    // other services go on working during the test.
    const OcclusionSceneServices saved = GetOcclusionSceneServices();
    OcclusionSceneServices recording = saved;
    recording.setPortalOpen = &RecordPortalWrite;
    SetOcclusionSceneServices(recording);
    s_PortalWrites.clear();

    OcclusionArea* area = Make<OcclusionArea>("OcclusionArea");
    OcclusionPortal* portal = Make<OcclusionPortal>("OcclusionPortal");
    portal->SetPortalIndex(3);
    void* arguments[] = { Wrap(area), Wrap(portal), nullptr };
    // A C# bool is passed as one byte, hence mono_byte instead of the C++ type.
    mono_byte open = 0;
    arguments[2] = &open;
    EXPECT_EQ(Call("Occlusion", arguments), "3 -4 False");
    portal->GetGameObject().Deactivate(Vorna::kNormalDeactivate);
    // Deactivating may itself write the portal state. Clearing after it leaves only what the next
    // script call writes.
    s_PortalWrites.clear();
    EXPECT_EQ(Call("Occlusion", arguments), "3 -4 False");
    SetOcclusionSceneServices(saved);

    // The script asked for closed, but the scene is told { 3, true } because the object is
    // inactive. The component still keeps false, as the last check shows, so the request is not
    // lost.
    const std::vector<std::pair<int, bool> > expected = { { 3, true } };
    EXPECT_EQ(s_PortalWrites, expected) << "the portal of an inactive object blocks nothing";
    EXPECT_FALSE(portal->GetOpen());
}

TEST_F(RenderComponentBindingsTest, LODListsAreClampedCheckedAndKeptWhenRefused)
{
    LODGroup* group = Make<LODGroup>("LODGroup");
    // count and stored describe the group after the call. The cases share one group, so a refused
    // list must show the result of the case before it.
    struct Case { std::vector<float> heights; const char* count; const char* message; std::vector<float> stored; };
    const char* const kOrder =
        "SetLODs: Attempting to set LOD where the screen relative size is greater then or equal to a higher detail LOD level.";
    // { 1.5, 0.9 } is stored as { 1.0, 0.9 }, since heights are clamped to 1. In the last case the
    // ninth height, 0.9, would break the falling order, but the list is cut to eight before the
    // check, so it is accepted.
    const Case cases[] = {
        { { 0.6f, 0.3f, 0.1f }, "3", nullptr, { 0.6f, 0.3f, 0.1f } },
        { { 0.6f, 0.6f }, "3", kOrder, { 0.6f, 0.3f, 0.1f } },
        { { 2.0f, 3.0f }, "3", kOrder, { 0.6f, 0.3f, 0.1f } },
        { { 1.5f, 0.9f }, "2", nullptr, { 1.0f, 0.9f } },
        { { 0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f, 0.1f }, "8",
          "SetLODs: Attempting to set more then the maximum number of LODS (8) clamping",
          { 0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f } },
        { { 0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f, 0.9f }, "8",
          "SetLODs: Attempting to set more then the maximum number of LODS (8) clamping",
          { 0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f } },
    };
    for (const Case& c : cases)
    {
        // A fresh capture per case keeps a message from an earlier case from satisfying a later
        // one.
        LogCapture log;
        EXPECT_EQ(SetLODs(*group, c.heights), c.count) << c.heights.size();
        if (c.message != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.message)) << log.Text();
        }
        else
        {
            EXPECT_EQ(log.Text(), "");
        }
        std::vector<float> stored;
        for (const LOD& lod : group->GetLODs())
            stored.push_back(lod.screenRelativeHeight);
        EXPECT_EQ(stored, c.stored) << c.heights.size();
    }
}

TEST_F(RenderComponentBindingsTest, LODRenderersAreClassTestedAndTheBoundsRecomputed)
{
    // The renderers' own bounds answers, as the player installs them (whichever case ran first).
    InstallRendererSceneServices();
    LODGroup* group = Make<LODGroup>("LODGroup");
    MeshRenderer* renderer = Make<MeshRenderer>("MeshRenderer");
    Light* light = Make<Light>("Light");
    // A size other than zero is set first, so that the zero found after SetLODs proves the bounds
    // were recomputed and not merely left alone.
    group->SetSize(5);
    // The second wrapper is a Renderer to C# but carries the ID of a light, so only a test of the
    // native class can turn it down.
    MonoArray* renderers = Renderers({ Wrap(renderer), WrapperOfID("Renderer", light->GetInstanceID()), nullptr });
    EXPECT_EQ(SetLODs(*group, { 0.5f, 0.25f }, renderers), "2");
    // Rejected and null elements keep their places with ID 0, so the stored list is as long as the
    // array passed in.
    ASSERT_EQ(group->GetLODs()[0].renderers.size(), 3u);
    EXPECT_EQ(group->GetLODs()[0].renderers[0].renderer.GetInstanceID(), renderer->GetInstanceID());
    EXPECT_EQ(group->GetLODs()[0].renderers[1].renderer.GetInstanceID(), 0) << "a light is no renderer";
    EXPECT_EQ(group->GetLODs()[0].renderers[2].renderer.GetInstanceID(), 0);
    EXPECT_TRUE(group->GetLODs()[1].renderers.empty()) << "a null renderer array gives none";
    EXPECT_EQ(group->GetSize(), 0.0f) << "a renderer without a mesh has an empty box at its origin";
    EXPECT_EQ(Call1("Bounds", Wrap(group)), "0 0 0 0");

    // This self is an LODGroup wrapper whose ID leads to a light, so it resolves to no group. The
    // equal heights fail the order check, which logs and returns before self is looked at.
    void* arguments[] = { WrapperOfID("LODGroup", light->GetInstanceID()), Floats({ 0.5f, 0.5f }) };
    LogCapture log;
    MonoObject* exception = nullptr;
    // Invoked directly instead of through Call, so that the exception object itself can be
    // examined. The -1 matches the method whatever its number of parameters.
    MonoMethod* method = mono_class_get_method_from_name(
        mono_class_from_name(world.manager->GetAssemblyImage(MonoManager::kFirstGameAssembly), "VornaTests", "RenderComponentCalls"),
        "SetLODsOnly", -1);
    mono_runtime_invoke(method, nullptr, arguments, &exception);
    EXPECT_EQ(exception, nullptr) << "the order check comes before self";
    EXPECT_TRUE(log.Contains("greater then or equal")) << log.Text();
    // A single height has nothing to be out of order with, so the call now gets as far as
    // resolving self.
    arguments[1] = Floats({ 0.5f });
    mono_runtime_invoke(method, nullptr, arguments, &exception);
    ASSERT_NE(exception, nullptr) << "a group that does not resolve raises once the list passed";
    EXPECT_STREQ(mono_class_get_name(mono_object_get_class(exception)), "NullReferenceException");
}

TEST_F(RenderComponentBindingsTest, ForcedLevelsOutsideTheListWarnAndNegativeClears)
{
    LODGroup* group = Make<LODGroup>("LODGroup");
    ASSERT_EQ(SetLODs(*group, { 0.6f, 0.3f }), "2");
    // The index is used below to look up the manager's entry, so the group must be registered
    // before going on.
    ASSERT_GE(group->GetLODGroupIndex(), 0);
    struct Case { int index; int mask; bool warns; };
    // The mask is 1 << index, so level 1 gives 2 and level 0 gives 1. Index 2 is past the end of a
    // two-level list: it warns, and the mask stays 2 instead of becoming 1 << 2 = 4. A negative
    // index clears the mask without a warning.
    const Case cases[] = { { 1, 2, false }, { 2, 2, true }, { -1, 0, false }, { 0, 1, false } };
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_EQ(CallWith("ForceLOD", group, c.index), "forced");
        EXPECT_EQ(GetLODGroupManager().GetEntry(group->GetLODGroupIndex()).forceLODLevelMask, c.mask) << c.index;
        EXPECT_EQ(log.Contains("SetLODs: Attempting to force a LOD outside the number available LODs"), c.warns) << c.index;
    }
}

TEST_F(RenderComponentBindingsTest, CoefficientArraysMustMatchTheProbes)
{
    LightProbes* probes = MakeProbes(2);
    // The number passed is the length of the script's array. Two probes need 2 * 9 * 3 = 54
    // floats, so 53 is refused even though it is short by just one.
    EXPECT_EQ(CallWith("Probes", probes, 53), "2 0 2 54 Coefficients array must have probeCount*9*3 elements");
    EXPECT_EQ(CallWith("Probes", probes, 54), "2 0 2 54 written 53");
    // Element 53 of the flat array belongs to probe 53 / 27 = 1, coefficient 53 - 27 = 26, which
    // is the last one. Finding 53 there shows that the copy runs to the end and keeps the order.
    EXPECT_EQ(probes->GetCoefficients()[1].sh[26], 53.0f);

    // Without probes the only matching length is zero, so an array of one is refused too.
    LightProbes* empty = MakeProbes(0);
    EXPECT_EQ(CallWith("Probes", empty, 1), "0 0 0 0 Coefficients array must have probeCount*9*3 elements");

    // The length is checked before self: an unresolved wrapper with 26 elements gets the array
    // message, and only with the right 27 does it raise.
    struct Case { MonoObject* self; int length; const char* answer; };
    const Case cases[] = {
        { Wrap(probes), 27, "27 0" },
        { Wrap(probes), 26, "Coefficients array must have 9*3 elements" },
        { WrapperOfID("LightProbes", 0), 26, "Coefficients array must have 9*3 elements" },
        { WrapperOfID("LightProbes", 0), 27, "NRE" },
    };
    for (const Case& c : cases)
    {
        // Copied to a local because the case is const and the argument array takes plain pointers.
        int length = c.length;
        void* arguments[] = { c.self, &length };
        EXPECT_EQ(Call("Interpolate", arguments), c.answer) << c.length;
    }
}

TEST_F(RenderComponentBindingsTest, AShorterStoredCoefficientListIsReadOnlyAsFarAsItGoes)
{
    LightProbes* probes = CreateObjectFromCode<LightProbes>();
    world.objects.push_back(probes->GetInstanceID());
    LightProbes::Positions positions;
    for (int i = 0; i < 3; ++i)
        positions.push_back(Vector3f(0, 0, 0));
    LightProbes::Coefficients coefficients;
    // One set for three positions. The answer therefore gives 27 floats, one set of 9 * 3, and not
    // the 81 that three probes would suggest; sizing the read by the positions would run past the
    // stored list.
    coefficients.push_back(LightProbeCoefficients());
    probes->SetBakedData(positions, coefficients, LightProbes::Tetrahedra(), LightProbes::Positions());
    EXPECT_EQ(CallWith("Probes", probes, 1), "3 0 3 27 Coefficients array must have probeCount*9*3 elements");
}

TEST_F(RenderComponentBindingsTest, ProbeGroupPositionsHaveNoData)
{
    LightProbeGroup* group = Make<LightProbeGroup>("LightProbeGroup");
    EXPECT_EQ(Call1("ProbeGroup", Wrap(group)), "0");
}

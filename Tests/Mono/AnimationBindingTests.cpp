// The legacy curve binder and SampleAnimation over real game objects and scripts: shared and
// dropped targets, state curve arrays with mixing transforms, Transform fields, blend shapes,
// material attributes, script fields (kept across a collection), and the sampled times.
#include <gtest/gtest.h>
#include <string>
#include "PlatformDependent/Win/MonoLoader.h"
#include "Runtime/Animation/AnimationBinder.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/SampleAnimation.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/Filters/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/Mono/MonoTestEnvironment.h"
#include "Tests/Utilities/LogCapture.h"

namespace AnimationBindingTests
{
// Two keys are the least that gets sampled: a curve with one key is bound but leaves its target
// unchanged.
KeyframeCurveVec3 Line3(float t0, const Vector3f& v0, float t1, const Vector3f& v1)
{
    KeyframeCurveVec3 curve;
    curve.AddKey(KeyframeTpl<Vector3f>(t0, v0));
    curve.AddKey(KeyframeTpl<Vector3f>(t1, v1));
    return curve;
}
// Tests that need a known value sample at the last key, where the result is v1. For animatedFloat,
// sampled between its keys, the expected value comes from EvaluateClamp, so no shape of the curve
// is assumed there.
AnimationCurve Line(float t0, float v0, float t1, float v1)
{
    AnimationCurve curve;
    curve.AddKey(KeyframeFloat(t0, v0));
    curve.AddKey(KeyframeFloat(t1, v1));
    return curve;
}

// Gives each test a Root, Arm, Hand chain of game objects. Curves are added to clips by path below
// Root, then either bound singly with Bind, bound as a set with BindAll, or played through
// SampleAnimation.
class AnimationBindingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        root = world.MakeGameObject("Root");
        arm = Child("Arm", *root);
        hand = Child("Hand", *arm);
    }
    // The names given here are what the curve paths are resolved against, so Hand is reached as
    // "Arm/Hand" and Root itself as the empty path.
    Vorna::GameObject* Child(const char* name, Vorna::GameObject& parent)
    {
        Vorna::GameObject* go = world.MakeGameObject(name);
        EXPECT_TRUE(go->QueryComponent<Transform>()->SetParent(parent.QueryComponent<Transform>()));
        return go;
    }
    static Transform& T(Vorna::GameObject* go) { return *go->QueryComponent<Transform>(); }
    AnimationClip* MakeClip()
    {
        AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
        world.objects.push_back(clip->GetInstanceID());
        return clip;
    }
    // The record is copied into the clip's list, which may move its elements when it grows. States
    // keep pointers to the curves inside that list, so a clip has to be filled before
    // AssignStateCurves is called for it.
    static void AddPosition(AnimationClip& clip, const char* path, const KeyframeCurveVec3& curve)
    {
        Vector3Curve record;
        record.path = path;
        record.curve = curve;
        clip.GetPositionCurves().push_back(record);
    }
    // The script matters for MonoBehaviour curves, where it selects the component; the other
    // curves leave it null.
    static void AddFloat(AnimationClip& clip, const char* path, int classID, const char* attribute, const AnimationCurve& curve,
                         MonoScript* script = nullptr)
    {
        FloatCurve record;
        record.path = path;
        record.classID = classID;
        record.attribute = attribute;
        record.script = PPtr<MonoScript>(script);
        record.curve = curve;
        clip.GetFloatCurves().push_back(record);
    }
    Vorna::Component* Add(Vorna::GameObject& go, int classID)
    {
        EngineString error;
        Vorna::Component* added = AddComponentUnchecked(go, classID, nullptr, &error);
        EXPECT_NE(nullptr, added) << error;
        return added;
    }
    // Every slot gets a material of its own, so a test can tell from the pointer whether a
    // particular slot was replaced.
    MeshRenderer* RendererWithMaterials(Vorna::GameObject& go, int count)
    {
        MeshRenderer* renderer = static_cast<MeshRenderer*>(Add(go, CLASS_MeshRenderer));
        renderer->SetMaterialCount(count);
        for (int i = 0; i < count; ++i)
        {
            Material* material = CreateObjectFromCode<Material>();
            world.objects.push_back(material->GetInstanceID());
            renderer->SetMaterial(PPtr<Material>(material), i);
        }
        return renderer;
    }
    // A key of one curve below the root, bound with BindCurve.
    bool Bind(int classID, const char* attribute, BoundCurve& bound, const char* path = "", Object* script = nullptr)
    {
        CurveBindingKey key;
        key.path = path;
        key.classID = classID;
        key.attribute = attribute;
        key.script = script;
        return AnimationBinder::Get().BindCurve(key, T(root), bound);
    }
    // Reads the field through the Mono runtime rather than the bound address, which makes it an
    // independent check of what was written. The runtime copies the raw value, so the value
    // pointer must lead to storage of the field's own size: a float for animatedFloat, one byte
    // for animatedBool.
    MonoObject* ScriptField(MonoBehaviour& behaviour, const char* name, void* value)
    {
        MonoClassField* field = mono_class_get_field_from_name(behaviour.GetClass(), name);
        mono_field_get_value(behaviour.GetInstance(), field, value);
        return behaviour.GetInstance();
    }

    // Renderers and materials need a device.
    RecordingGfxDevice m_Device;
    // Declared after the device it refers to and before the world, so destruction runs the other
    // way: first the world, then this scope, then the device.
    ScopedGfxDevice m_Scope{ &m_Device };
    // The clip's keys inserted into a fresh map and bound below the root.
    struct Bindings
    {
        // One map serves all clips of a BindAll call, so equal path, class and attribute meet in
        // one entry. The constructor initializes it before anything is inserted.
        CurveBindingMap map;
        BoundCurves bound;
        AnimatedMaterials materials;
        AffectedTransforms affected;
        // Starts at a value that is no channel mask, so the comparisons show that BindCurves has
        // set it.
        int channels = -1;
        int counter = 0;
        Bindings() { InitializeCurveBindingMap(map); }
    };
    void BindAll(Bindings& b, std::initializer_list<AnimationClip*> clips)
    {
        // All clips go in before the single bind, with one counter numbering the distinct targets
        // across them. Binding drops unresolved entries and renumbers the rest, so indices are
        // final only afterwards.
        for (AnimationClip* clip : clips)
            InsertClipCurveBindings(b.map, *clip, b.counter);
        AnimationBinder::Get().BindCurves(b.map, T(root), b.bound, b.materials, b.affected, b.channels);
    }

    ScriptWorld world;
    Vorna::GameObject* root = nullptr;
    Vorna::GameObject* arm = nullptr;
    Vorna::GameObject* hand = nullptr;
};

}  // namespace AnimationBindingTests

using namespace AnimationBindingTests;

TEST_F(AnimationBindingTest, ClipsShareTargetsMissingPathsDropAndOneKeyCurvesBindWithoutSampling)
{
    AnimationClip* a = MakeClip();
    AnimationClip* b = MakeClip();
    QuaternionCurve missing;
    missing.path = "Nowhere";
    missing.curve.AddKey(KeyframeTpl<Quaternionf>(0.0f, Quaternionf::identity()));
    missing.curve.AddKey(KeyframeTpl<Quaternionf>(1.0f, Quaternionf::identity()));
    // This target is inserted first and takes the first number, so dropping it forces the two
    // later ones to move down.
    a->GetRotationCurves().push_back(missing);
    AddPosition(*a, "Arm", Line3(0, Vector3f(0, 0, 0), 1, Vector3f(1, 0, 0)));
    KeyframeCurveVec3 oneKey;
    oneKey.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(5, 5, 5)));
    AddPosition(*a, "", oneKey);
    AddPosition(*b, "Arm", Line3(0, Vector3f(0, 0, 0), 1, Vector3f(0, 2, 0)));

    Bindings bindings;
    BindAll(bindings, { a, b });
    // Clip a brings three targets: the rotation at Nowhere, the Arm position and the root
    // position. Clip b adds none, and the counter is not lowered when binding drops Nowhere.
    EXPECT_EQ(3, bindings.counter) << "b's Arm position is a's";
    CurveBindingMap& map = bindings.map;
    const BoundCurves& bound = bindings.bound;
    ASSERT_EQ(2u, bound.size()) << "the missing path is dropped, the others renumbered";
    ASSERT_EQ(2u, map.size());

    AnimationState stateA, stateB;
    stateA.Init("A", a, 0.0, 2);
    stateB.Init("B", b, 0.0, 2);
    // Sized from the map after binding, so each state has two slots, not three; the slots must
    // exist before AssignStateCurves fills them.
    for (AnimationState* s : { &stateA, &stateB })
        s->AllocateCurves(int(map.size()));
    AssignStateCurves(map, *a, bound, stateA);
    AssignStateCurves(map, *b, bound, stateB);
    // Index 0 is the Arm position (inserted before the root's), 1 the root position.
    EXPECT_EQ(&T(arm), bound[0].targetObject);
    EXPECT_EQ(kBindTransformPosition, bound[0].GetKind());
    // The target is the address of the Transform's stored position, not of a copy.
    EXPECT_EQ(&T(arm).GetLocalPosition(), bound[0].targetPtr);
    // Both states use slot 0 for the shared target, but each points to the curve of its own clip.
    EXPECT_EQ(&a->GetPositionCurves()[0].curve, stateA.GetCurves()[0]);
    EXPECT_EQ(&b->GetPositionCurves()[0].curve, stateB.GetCurves()[0]);
    EXPECT_EQ(&T(root), bound[1].targetObject) << "the one-key curve's target is bound";
    EXPECT_EQ(nullptr, stateA.GetCurves()[1]) << "and never sampled from its clip";
    EXPECT_EQ(nullptr, stateB.GetCurves()[1]);
    EXPECT_EQ(int(kAnimatedPositionChannel), bindings.channels);
    EXPECT_EQ(AffectedTransforms({ &T(root) }), bindings.affected) << "the topmost animated Transform";

    // The hash is cached in the records and never below 2.
    EXPECT_GE(a->GetPositionCurves()[0].hash, 2u);
    // A position curve record carries only a path; the attribute name and the class ID 4 are
    // supplied when its hash is made.
    EXPECT_EQ(CurveBindingHash("Arm", "m_LocalPosition", 4), a->GetPositionCurves()[0].hash);
}

TEST_F(AnimationBindingTest, MixingTransformsLeaveExcludedTransformCurvesNullInThatStateOnly)
{
    AnimationClip* clip = MakeClip();
    AddPosition(*clip, "", Line3(0, Vector3f(0, 0, 0), 1, Vector3f(1, 0, 0)));
    AddPosition(*clip, "Arm", Line3(0, Vector3f(0, 0, 0), 1, Vector3f(1, 0, 0)));
    AddPosition(*clip, "Arm/Hand", Line3(0, Vector3f(0, 0, 0), 1, Vector3f(1, 0, 0)));
    Bindings bindings;
    BindAll(bindings, { clip });
    CurveBindingMap& map = bindings.map;
    const BoundCurves& bound = bindings.bound;
    ASSERT_EQ(3u, bound.size());

    AnimationState all, armOnly, armTree;
    for (AnimationState* s : { &all, &armOnly, &armTree })
        s->Init("S", clip, 0.0, 2);
    // The second argument decides whether the transforms below the given one are included as well.
    armOnly.AddMixingTransform(T(arm), false);
    armTree.AddMixingTransform(T(arm), true);
    EXPECT_NE(0, armOnly.GetDirtyMask() & AnimationState::kDirtyRebuild);
    for (AnimationState* s : { &all, &armOnly, &armTree })
    {
        s->AllocateCurves(3);
        AssignStateCurves(map, *clip, bound, *s);
    }
    // Gives one digit per bound index, in insertion order root, Arm, Hand: "010" means that only
    // the Arm curve is present.
    auto present = [](AnimationState& s) {
        std::string text;
        for (int i = 0; i < 3; ++i)
            text += s.GetCurves()[i] != nullptr ? '1' : '0';
        return text;
    };
    EXPECT_EQ("111", present(all));
    EXPECT_EQ("010", present(armOnly));
    EXPECT_EQ("011", present(armTree)) << "recursive: the hand below the arm too";

    LogCapture log;
    // Hand was never added to this state, so the call only logs the message; Arm stays in the list
    // until the next removal.
    armOnly.RemoveMixingTransform(T(hand));
    EXPECT_TRUE(log.Contains("RemoveMixingTransform couldn't find transform 'Hand' in a list of mixing transforms. You can only "
                             "remove transforms that have been added through AddMixingTransform"));
    armOnly.RemoveMixingTransform(T(arm));
    EXPECT_TRUE(armOnly.GetMixingTransforms().empty());
}

TEST_F(AnimationBindingTest, TransformFloatFieldsAndTheirChannels)
{
    AnimationClip* clip = MakeClip();
    // A single field binds as a plain float at its own address inside the stored vector, yet it
    // still sets the channel bit of the whole position or scale.
    AddFloat(*clip, "Arm", 4, "m_LocalPosition.x", Line(0, 0, 1, 4));
    AddFloat(*clip, "Arm", 4, "m_LocalScale.z", Line(0, 1, 1, 3));
    Bindings bindings;
    BindAll(bindings, { clip });
    const BoundCurves& bound = bindings.bound;
    ASSERT_EQ(2u, bound.size());
    EXPECT_EQ(kBindFloat, bound[0].GetKind());
    EXPECT_EQ(&T(arm).GetLocalPosition().x, bound[0].targetPtr);
    EXPECT_EQ(&T(arm).GetLocalScale().z, bound[1].targetPtr);
    EXPECT_EQ(int(kAnimatedPositionChannel | kAnimatedScaleChannel), bindings.channels);
    EXPECT_EQ(AffectedTransforms({ &T(arm) }), bindings.affected);

    SampleAnimation(*root, *clip, 1.0f, 1);
    EXPECT_FLOAT_EQ(4.0f, T(arm).GetLocalPosition().x) << "the field itself is written";
    EXPECT_FLOAT_EQ(3.0f, T(arm).GetLocalScale().z);
}

TEST_F(AnimationBindingTest, BlendShapeIndicesAreCheckedAgainstTheRenderersCount)
{
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    world.objects.push_back(mesh->GetInstanceID());
    const Vector3f positions[3] = { Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0) };
    mesh->SetVertices(positions, 3);
    Mesh::BlendShapeContainer shapes(3);
    dynamic_array<MeshBlendShapeVertex> vertices(kMemGeometry);
    // Shape i owns the one vertex record at i, so the three shapes do not overlap and the renderer
    // reports three weights.
    for (UInt32 i = 0; i < 3; ++i)
    {
        shapes[i].firstVertex = i;
        shapes[i].vertexCount = 1;
        MeshBlendShapeVertex moved;
        moved.index = int(i);
        vertices.push_back(moved);
    }
    ASSERT_TRUE(mesh->SetBlendShapes(shapes, vertices));
    SkinnedMeshRenderer* skin = static_cast<SkinnedMeshRenderer*>(Add(*arm, CLASS_SkinnedMeshRenderer));
    skin->SetMesh(PPtr<Mesh>(mesh));
    ASSERT_EQ(3u, skin->GetBlendShapeWeightCount());

    BoundCurve bound;
    ASSERT_TRUE(Bind(CLASS_SkinnedMeshRenderer, "blendShapeWeights[2]", bound, "Arm"));
    // The low four bits hold the kind and the shape index sits above them: index 2 with kind 6
    // gives 38. The pointer is the renderer itself, since the index already tells which weight is
    // meant.
    EXPECT_EQ(2u * 16u + 6u, bound.targetType);
    EXPECT_EQ(skin, bound.targetPtr);
    // With three shapes the last valid index is 2, so 3 is the first one beyond the end; a
    // negative index is refused with the same message.
    for (const char* refused : { "blendShapeWeights[3]", "blendShapeWeights[-1]" })
    {
        LogCapture log;
        EXPECT_FALSE(Bind(CLASS_SkinnedMeshRenderer, refused, bound, "Arm")) << refused;
        // Character 18 is the first one after the opening bracket.
        const std::string index = refused[18] == '-' ? "-1" : "3";
        EXPECT_TRUE(log.Contains(("BlendShape curve index (" + index +
                                  ") on AnimationClip is higher than total BlendShape count (3) on renderer 'Arm'").c_str()))
            << refused;
    }
    AnimationClip* clip = MakeClip();
    AddFloat(*clip, "Arm", CLASS_SkinnedMeshRenderer, "blendShapeWeights[1]", Line(0, 0, 1, 80));
    SampleAnimation(*root, *clip, 1.0f, 1);
    EXPECT_FLOAT_EQ(80.0f, skin->GetBlendShapeWeight(1));
}

TEST_F(AnimationBindingTest, MaterialAttributesGiveKindComponentAndMaterialIndex)
{
    RendererWithMaterials(*root, 2);
    struct Case { const char* attribute; const char* property; int kind, component, materialIndex; };
    // A plain float has kind 7, a colour component 8, a texture rotation 9, and a texture scale or
    // offset 10. Colour letters count r or x as 0 up to a or w as 3; for textures, scale takes
    // components 0 and 1 and offset 2 and 3. Without a bracketed prefix the material index is 0.
    const Case cases[] = {
        { "_Glossiness", "_Glossiness", 7, 0, 0 },
        { "_Color.a", "_Color", 8, 3, 0 },  { "_Color.w", "_Color", 8, 3, 0 },
        { "_Color.b", "_Color", 8, 2, 0 },  { "_Color.y", "_Color", 8, 1, 0 },
        { "_Color.x", "_Color", 8, 0, 0 },  { "_Color.r", "_Color", 8, 0, 0 },
        { "_MainTex.rotation", "_MainTex", 9, 0, 0 },
        { "[1]._MainTex.offset.y", "_MainTex", 10, 3, 1 }, { "_MainTex.offset.x", "_MainTex", 10, 2, 0 },
        { "_MainTex.scale.y", "_MainTex", 10, 1, 0 },      { "_MainTex.scale.x", "_MainTex", 10, 0, 0 },
    };
    for (const Case& c : cases)
    {
        BoundCurve bound;
        ASSERT_TRUE(Bind(CLASS_Material, c.attribute, bound)) << c.attribute;
        const UInt32 id = UInt32(FastPropertyName(c.property).index) & 0xFFFFFFu;
        // From the lowest bit up: four bits of kind, 24 bits of property index, then the
        // component. For "_Color.a" that is 8, plus the index times 16, plus 3 shifted left by 28.
        EXPECT_EQ(UInt32(c.kind) + ((id | (UInt32(c.component) << 24)) << 4), bound.targetType) << c.attribute;
        // For material curves the pointer field carries the material's index as a number, so it
        // must not be dereferenced.
        EXPECT_EQ(c.materialIndex, int(reinterpret_cast<intptr_t>(bound.targetPtr))) << c.attribute;
    }
    // Refused in turn for the absent dot after the bracket, a negative index and an unknown
    // component letter.
    for (const char* refused : { "[1]_Color", "[-1]._Color.a", "_Color.q" })
    {
        BoundCurve bound;
        EXPECT_FALSE(Bind(CLASS_Material, refused, bound)) << refused;
    }
}

TEST_F(AnimationBindingTest, SampledMaterialIndicesBeyondTheRenderersMaterialsMakeNoInstance)
{
    MeshRenderer* renderer = RendererWithMaterials(*root, 2);
    // Taken before sampling, as the reference for whether a slot still holds its original
    // material.
    const PPtr<Material> shared0 = renderer->GetMaterial(0), shared1 = renderer->GetMaterial(1);
    AnimationClip* clip = MakeClip();
    // Two materials make 1 the last valid index, so 2 is the first beyond the end. Sampling must
    // neither add a slot nor replace a material.
    AddFloat(*clip, "", CLASS_Material, "[2]._Glossiness", Line(0, 0, 1, 1));
    SampleAnimation(*root, *clip, 0.5f, 1);
    EXPECT_EQ(2, renderer->GetMaterialCount());
    EXPECT_EQ(shared0, renderer->GetMaterial(0));
    EXPECT_EQ(shared1, renderer->GetMaterial(1));

    // Index 1 instantiates that material and writes the property there only.
    AnimationClip* second = MakeClip();
    AddFloat(*second, "", CLASS_Material, "[1]._Glossiness", Line(0, 0, 1, 0.75f));
    SampleAnimation(*root, *second, 1.0f, 1);
    EXPECT_EQ(shared0, renderer->GetMaterial(0));
    Material* instance = renderer->GetMaterial(1);
    ASSERT_NE(nullptr, instance);
    EXPECT_NE(shared1, renderer->GetMaterial(1));
    // This material was created by sampling, not by the test, so it has to be entered in the
    // world's list here.
    world.objects.push_back(instance->GetInstanceID());
    EXPECT_FLOAT_EQ(0.75f, instance->GetFloat(FastPropertyName("_Glossiness")));
}

TEST_F(AnimationBindingTest, ScriptFieldsBindToTheirScriptAndStayBoundAcrossACollection)
{
    MonoScript* script = world.MakeScript("EventReceiver");
    // Added before the wanted behaviour, so a lookup by class alone would find this one first.
    world.AddBehaviour(*arm, world.MakeScript("SecondReceiver"));
    MonoBehaviour* behaviour = world.AddBehaviour(*arm, script);
    BoundCurve bound;
    ASSERT_TRUE(Bind(CLASS_MonoBehaviour, "animatedFloat", bound, "Arm", script));
    EXPECT_EQ(kBindFloat, bound.GetKind());
    EXPECT_EQ(behaviour, bound.targetObject) << "the component of that script, not the first behaviour";
    EXPECT_FALSE(Bind(CLASS_MonoBehaviour, "noSuchField", bound, "Arm", script));
    EXPECT_FALSE(Bind(CLASS_MonoBehaviour, "animatedFloat", bound, "Arm", world.MakeScript("NoReceiver")));

    // Binds again because the two refused calls above were handed the same structure.
    ASSERT_TRUE(Bind(CLASS_MonoBehaviour, "animatedFloat", bound, "Arm", script));
    // Collects up to the oldest generation. Had the instance been moved or freed, the write
    // through the bound pointer below would no longer show up in the field read back through Mono.
    mono_gc_collect(mono_gc_max_generation());
    *static_cast<float*>(bound.targetPtr) = 6.5f;
    float value = 0.0f;
    ScriptField(*behaviour, "animatedFloat", &value);
    EXPECT_EQ(6.5f, value) << "the bound address is the instance's field after a collection";

    // SampleAnimation writes the float and the bool field (|v| > 0.001 is true).
    struct Case { float boolValue; bool expected; };
    // The sign is ignored, so -0.002 counts as true, and the limit itself counts as false. The
    // last case follows a true one, so its false has to be written by the sampling and cannot be
    // left over from the field's earlier state.
    for (const Case& c : { Case{ 0.0005f, false }, Case{ -0.002f, true }, Case{ 0.001f, false } })
    {
        AnimationClip* clip = MakeClip();
        AddFloat(*clip, "Arm", CLASS_MonoBehaviour, "animatedFloat", Line(0, 0, 1, 10), script);
        AddFloat(*clip, "Arm", CLASS_MonoBehaviour, "animatedBool", Line(0, c.boolValue, 1, c.boolValue), script);
        // Preset to the opposite of the expected result, so the check also fails if the field is
        // never read into it.
        uint8_t flag = c.expected ? 0 : 1;
        SampleAnimation(*root, *clip, 0.5f, 1);
        ScriptField(*behaviour, "animatedBool", &flag);
        EXPECT_EQ(c.expected, flag != 0) << c.boolValue;
        ScriptField(*behaviour, "animatedFloat", &value);
        EXPECT_FLOAT_EQ(clip->GetFloatCurves()[0].curve.EvaluateClamp(0.5f), value);
    }
}

TEST_F(AnimationBindingTest, SampleAnimationWrapsTheTimeByTheMode)
{
    AnimationClip* clip = MakeClip();
    AddPosition(*clip, "", Line3(0, Vector3f(0, 0, 0), 1, Vector3f(1, 2, 3)));
    struct Case { float time; int mode; float sampled; };
    // The clip runs from 0 to 1. At 2.5, mode 2 wraps to 0.5; mode 4 is on its third pass, forward
    // again, and also gives 0.5; modes 1 and 8 stop at 1. Mode 0 leaves the time unchanged. In
    // mode 2 the end time 1.0 already wraps to 0, and -0.5 wraps up to 0.5.
    const Case cases[] = {
        { 2.5f, 2, 0.5f }, { 2.5f, 4, 0.5f }, { 2.5f, 1, 1.0f }, { 2.5f, 8, 1.0f }, { 2.5f, 0, 2.5f },
        { 1.0f, 2, 0.0f }, { 1.0f, 1, 1.0f }, { 1.0f, 0, 1.0f }, { 0.25f, 4, 0.25f }, { -0.5f, 2, 0.5f },
    };
    for (const Case& c : cases)
    {
        SampleAnimation(*root, *clip, c.time, c.mode);
        // An unwrapped time of 2.5 lies past the last key, where EvaluateClamp holds that key's
        // value.
        const Vector3f expected = clip->GetPositionCurves()[0].curve.EvaluateClamp(c.sampled);
        EXPECT_EQ(expected, T(root).GetLocalPosition()) << c.time << " mode " << c.mode;
    }
    // Empty ranges: loop and ping-pong give the start.
    for (int mode : { 2, 4 })
        EXPECT_EQ(2.0f, SampleAnimationWrapTime(3.0f, 2.0f, 2.0f, mode)) << mode;

    // A one-key rotation curve changes nothing.
    AnimationClip* turn = MakeClip();
    // The path stays empty, so the curve targets the root. Its key is a quarter turn about y,
    // which would be visible in the rotation if it were applied.
    QuaternionCurve rotation;
    rotation.curve.AddKey(KeyframeTpl<Quaternionf>(0.0f, Quaternionf(0, 0.7071068f, 0, 0.7071068f)));
    turn->GetRotationCurves().push_back(rotation);
    const Quaternionf before = T(root).GetLocalRotation();
    SampleAnimation(*root, *turn, 0.0f, 1);
    EXPECT_EQ(before, T(root).GetLocalRotation());
}

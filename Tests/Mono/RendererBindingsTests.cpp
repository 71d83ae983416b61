// VornaEngine.Renderer's internal calls reached from C#: the renderer's own material copies of the
// built-in default material and of every slot, the shared setters, lightmap indices, subset slots,
// settings, and the immediate draw without a pass.
#include <gtest/gtest.h>
#include <string>
#include "Runtime/Filters/MeshRenderer.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/ExportGenerated/StandalonePlayer/Subsystems/ScriptPassState.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Scripting/ScriptingArrays.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/Mono/BindingCallTest.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// The members are destroyed in reverse order: the persistent manager first, then the scope, and
// last the device the scope points to.
class RendererBindingsTest : public BindingCallTest
{
protected:
    RendererBindingsTest() : BindingCallTest("RendererCalls"), m_Scope(&m_Device), m_Persistence(2) {}

    // The slot count is set before the materials, so that each index has a slot to go into. The
    // names Slot0, Slot1 and so on let a test tell which material a copy came from.
    MeshRenderer* MakeRenderer(int slots)
    {
        Vorna::GameObject* go = world.MakeGameObject("Holder");
        EngineString error;
        MeshRenderer* renderer = static_cast<MeshRenderer*>(AddComponentUnchecked(*go, CLASS_MeshRenderer, nullptr, &error));
        EXPECT_NE(renderer, nullptr) << error;
        renderer->SetMaterialCount(slots);
        for (int i = 0; i < slots; ++i)
            renderer->SetMaterial(PPtr<Material>(MakeMaterial(("Slot" + std::to_string(i)).c_str())), i);
        return renderer;
    }
    Material* MakeMaterial(const char* name)
    {
        Material* material = CreateObjectFromCode<Material>();
        material->SetName(name);
        world.objects.push_back(material->GetInstanceID());
        return material;
    }
    // The built-in "Default-Diffuse.mat", in memory under the ID the resource table gives it.
    Material* DefaultMaterial()
    {
        BuiltinResourceManager& builtins = GetBuiltinResourceManager();
        builtins.InitializeResources();
        for (const BuiltinResourceManager::Resource& resource : builtins.GetResources())
            if (std::string(resource.name) == "Default-Diffuse.mat")
            {
                // An ID names one object, so a material left by an earlier call is reused and only
                // a missing one is produced.
                Object* object = Object::IDToPointer(resource.instanceID);
                if (object == nullptr)
                {
                    object = Object::Produce(CLASS_Material, resource.instanceID);
                    // Reset and AwakeFromLoad bring the object into a usable state without reading
                    // a resource file.
                    object->Reset();
                    object->AwakeFromLoad(kDefaultAwakeFromLoad);
                    world.objects.push_back(resource.instanceID);
                }
                // The name is set on a reused object as well, because the expected name of the
                // copy is built from it.
                static_cast<Material*>(object)->SetName("Default-Diffuse");
                return static_cast<Material*>(object);
            }
        return nullptr;
    }
    // Materials the renderer copied are destroyed with the world.
    void AdoptSlots(Renderer& renderer)
    {
        // Only materials owned by this renderer are listed. Shared ones were listed by
        // MakeMaterial already and would otherwise appear twice. Call this after the script call
        // that makes the copies.
        for (int i = 0; i < renderer.GetMaterialCount(); ++i)
            if (Material* material = CheckedPPtrCast<Material>(renderer.GetMaterial(i)))
                if (material->GetOwner() == renderer.GetInstanceID())
                    world.objects.push_back(material->GetInstanceID());
    }
    MonoArray* Materials(std::initializer_list<MonoObject*> wrappers)
    {
        MonoArray* array = mono_array_new(mono_domain_get(), world.manager->FindClass("Material", "VornaEngine"), wrappers.size());
        MonoObject** elements = GetScriptingArrayData<MonoObject*>(array);
        size_t i = 0;
        // The elements are object references, so they go in through the storing helper and not by
        // plain assignment.
        for (MonoObject* wrapper : wrappers)
            StoreScriptingArrayReference(array, &elements[i++], wrapper);
        return array;
    }
    // The argument array carries no length; the script method's own parameters decide how many
    // entries are read. A method with one int can thus be called with b left at its default.
    std::string CallRI(const char* name, Renderer* renderer, int a, int b = 0)
    {
        void* arguments[] = { Wrap(renderer), &a, &b };
        return Call(name, arguments);
    }

    RecordingGfxDevice m_Device;
    ScopedGfxDevice m_Scope;
    PlayerPersistentManager m_Persistence;
};

TEST_F(RendererBindingsTest, MaterialOfARendererWithoutSlotsIsItsOwnCopyOfTheDefault)
{
    Material* builtin = DefaultMaterial();
    ASSERT_NE(builtin, nullptr);
    // With no slots there is nothing of the renderer's own to copy, so the built-in material is
    // the source. The copy ends up in slot 0, where it is read back below.
    MeshRenderer* renderer = MakeRenderer(0);
    EXPECT_EQ(Call1("Material", Wrap(renderer)), "null|Default-Diffuse (Instance)|True|True|1");
    AdoptSlots(*renderer);
    Material* copy = CheckedPPtrCast<Material>(renderer->GetMaterial(0));
    ASSERT_NE(copy, nullptr);
    // The copy must be a separate object, or a script changing it would change the built-in
    // material for everyone.
    EXPECT_NE(copy, builtin);
    EXPECT_EQ(copy->GetOwner(), renderer->GetInstanceID());
}

TEST_F(RendererBindingsTest, MaterialsCopiesEverySlotOnce)
{
    MeshRenderer* renderer = MakeRenderer(3);
    EXPECT_EQ(Call1("Materials", Wrap(renderer)), "3 Slot0 (Instance)=s Slot1 (Instance)=s Slot2 (Instance)=s");
    // This has to come before SetFirst: once slot 0 is replaced, its copy can no longer be found
    // through the renderer.
    AdoptSlots(*renderer);
    // The same answer again, without a second "(Instance)" on the names: materials the renderer
    // already owns are returned and not copied once more.
    EXPECT_EQ(Call1("Materials", Wrap(renderer)), "3 Slot0 (Instance)=s Slot1 (Instance)=s Slot2 (Instance)=s");
    // Setting the first material replaces slot 0 only.
    Material* other = MakeMaterial("Other");
    void* arguments[] = { Wrap(renderer), Wrap(other) };
    // The count stays 3 and the ID is that of the given material itself, so the setter makes no
    // copy of it.
    EXPECT_EQ(Call("SetFirst", arguments), "3 " + std::to_string(other->GetInstanceID()));
}

TEST_F(RendererBindingsTest, SharedMaterialArraysAreCheckedBeforeTheRenderer)
{
    MeshRenderer* renderer = MakeRenderer(2);
    Material* a = MakeMaterial("A");
    // The flag picks which of the two script setters is used; both must follow the same rules.
    for (mono_byte viaMaterials : { mono_byte(0), mono_byte(1) })
    {
        // The previous round ends by storing an empty array, so the two slots are put back for the
        // count check below.
        renderer->SetMaterialCount(2);
        void* none[] = { Wrap(renderer), nullptr, &viaMaterials };
        EXPECT_EQ(Call("SetShared", none), "NullReferenceException:material array is null");
        // The renderer does not resolve either, yet the message is still about the array, which
        // shows that the array is checked first.
        void* dead[] = { WrapperOfID("Renderer", 0), nullptr, &viaMaterials };
        EXPECT_EQ(Call("SetShared", dead), "NullReferenceException:material array is null");
        EXPECT_EQ(renderer->GetMaterialCount(), 2);
        // A null element, or a wrapper naming another class, leaves its slot empty.
        void* mixed[] = { Wrap(renderer),
                          Materials({ Wrap(a), nullptr, WrapperOfID("Material", renderer->GetInstanceID()) }), &viaMaterials };
        EXPECT_EQ(Call("SetShared", mixed), "3 " + std::to_string(a->GetInstanceID()) + " null null");
        void* empty[] = { Wrap(renderer), Materials({}), &viaMaterials };
        EXPECT_EQ(Call("SetShared", empty), "0");
    }
}

TEST_F(RendererBindingsTest, LightmapIndicesSubsetsAndSettings)
{
    MeshRenderer* renderer = MakeRenderer(2);
    struct Case { int index; const char* log; std::string result; };
    // 255 stands for no lightmap and reads back as -1, just like -1 itself. The last case follows
    // a stored 3 and still ends at -1, so a refused index clears the old one instead of keeping
    // it.
    const Case cases[] = { { 300, "Lightmap index must be less than 256", "-1" }, { -1, nullptr, "-1" },
                           { 255, nullptr, "-1" }, { 3, nullptr, "3" }, { -2, "Lightmap index must be less than 256", "-1" } };
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_EQ(CallRI("Lightmap", renderer, c.index), c.result) << c.index;
        if (c.log != nullptr)
            EXPECT_TRUE(log.Contains(c.log)) << c.index;
        else
            EXPECT_EQ(log.Text(), "") << c.index;
    }
    EXPECT_EQ(CallRI("Subset", renderer, 4, 1), "5 False");
    const Renderer::IndexArray& subsets = renderer->GetSubsetIndices();
    ASSERT_EQ(subsets.size(), 5u);
    // Setting subset slot 4 on an empty list grows it to five entries. The gap is filled with each
    // slot's own index, 0 to 3, and slot 4 takes the given 1.
    const UInt32 expected[] = { 0, 1, 2, 3, 1 };
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(subsets[i], expected[i]) << i;
    {
        LogCapture log;
        // A negative slot is refused with a message, and the list keeps its five entries.
        EXPECT_EQ(CallRI("Subset", renderer, -1, 2), "5 False");
        EXPECT_TRUE(log.Contains("Material index out of range"));
        EXPECT_EQ(renderer->GetSubsetIndices().size(), 5u);
    }
    renderer->GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(7, 0, 0));
    EXPECT_EQ(Call1("State", Wrap(renderer)), "False True True 2 0.25 True True False False 0 7 0");
}

TEST_F(RendererBindingsTest, RenderNeedsAScriptPassFirst)
{
    MeshRenderer* renderer = MakeRenderer(1);
    // The current pass is a global shader ID, so it is saved here and put back at the end for the
    // tests that follow.
    const int savedPass = gScriptPassShader;
    // Never set, then a shader ID that names nothing: both are no pass, also for a missing renderer.
    for (int passShader : { 0, renderer->GetInstanceID() + 1000000 })
        for (MonoObject* self : { Wrap(renderer), WrapperOfID("Renderer", 0) })
        {
            gScriptPassShader = passShader;
            LogCapture log;
            int material = 0;
            void* arguments[] = { self, &material };
            // The pass is checked before self, so even a renderer that does not resolve returns
            // normally with the log message and raises nothing.
            EXPECT_EQ(Call("Render", arguments), "done");
            EXPECT_TRUE(log.Contains("Render requires material.SetPass before!")) << log.Text();
        }
    gScriptPassShader = savedPass;
}
}

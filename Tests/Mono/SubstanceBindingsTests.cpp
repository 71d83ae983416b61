// VornaEngine.ProceduralMaterial's and VornaEngine.ProceduralTexture's internal calls reached from
// C#: input access by exact name, descriptions, cache and loading state, the preset text, the
// generated textures and their pixels. The material is not linked, so queued input changes
// reach its inputs at once.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Graphics/ProceduralMaterial.h"
#include "Runtime/Graphics/ProceduralTexture.h"
#include "Runtime/Graphics/SubstanceSystem.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/Mono/BindingCallTest.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
const int kSubstanceArchiveClassID = 184;

// A test calls Make at most once: it overwrites the material and package pointers, and the
// destructor destroys only what they and the texture list still name.
class SubstanceBindingsTest : public BindingCallTest
{
protected:
    SubstanceBindingsTest() : BindingCallTest("SubstanceCalls"), m_Scope(&m_Device)
    {
        // The system may exist already. The flag records that this fixture made it, so the
        // destructor destroys its own system and leaves a borrowed one running.
        if (GetSubstanceSystem() == nullptr)
        {
            CreateSubstanceSystem();
            m_CreatedSystem = true;
        }
        GetSubstanceSystem()->SetWorkerPaused(true);
    }
    // The destructor's body runs before the members are destroyed, so the recording device and its
    // scope are still in place while the material, textures and package go. The system goes last.
    ~SubstanceBindingsTest() override
    {
        if (material != nullptr)
        {
            // A handle linked by a test is a local of the test's body and is gone by now, so the
            // link is cleared before the material is destroyed.
            material->SetLinkedHandle(nullptr);
            DestroySingleObject(material);
        }
        for (ProceduralTexture* texture : textures)
            DestroySingleObject(texture);
        if (package != nullptr)
            DestroySingleObject(package);
        if (m_CreatedSystem)
            DestroySubstanceSystem();
    }

    // Fields not passed here keep SubstanceInput's defaults, which the description test shows for
    // "flag": no label or group, the whole float range and step 0.
    static SubstanceInput Input(const char* name, int type, int internalType)
    {
        SubstanceInput input;
        input.name = name;
        input.type = type;
        input.internalType = internalType;
        return input;
    }

    // Inputs "$time" (float), "flag" (bool), "tint" (float4), "mode" (an enumeration of 3, 7, 9
    // at 7, with a range) and "image" (a texture); outputs "A" and "B" (type 2).
    ProceduralMaterial& Make()
    {
        package = Object::Produce(kSubstanceArchiveClassID);
        material = static_cast<ProceduralMaterial*>(ProceduralMaterial::PRODUCE(kMemBaseObject, kCreateObjectDefault));
        // The ID must exist before the textures are made, because each one refers back to the
        // material by instance ID.
        Object::AllocateAndAssignInstanceID(material);
        material->Reset();
        material->SetName("Rock");
        for (const char* name : { "A", "B" })
        {
            ProceduralTexture* texture = static_cast<ProceduralTexture*>(ProceduralTexture::PRODUCE(kMemBaseObject, kCreateObjectDefault));
            Object::AllocateAndAssignInstanceID(texture);
            texture->Reset();
            texture->SetName(name);
            texture->SetType(2);
            // The link goes both ways by ID: the texture names its material, and the material
            // lists the texture. "A" is added before "B", the order in which scripts see them.
            texture->SetMaterialPPtr(PPtr<ProceduralMaterial>(material->GetInstanceID()));
            material->GetTextureRefs().push_back(PPtr<ProceduralTexture>(texture->GetInstanceID()));
            textures.push_back(texture);
        }
        SubstanceInput time = Input("$time", 0, 0);
        // The identifier comes back as uid="12" in the preset text, and the value 0.5 below as
        // "0.500000".
        time.internalIdentifier = 12;
        time.label = "Time";
        time.group = "Animation";
        time.value.scalar[0] = 0.5f;
        SubstanceInput mode = Input("mode", SubstanceInput::kTypeEnum, 4);
        mode.flags = SubstanceInput::kClamp;
        mode.minimum = -1;
        mode.maximum = 5;
        mode.step = 1;
        const char* texts[] = { "low", "mid", "high" };
        // The values differ from their positions 0, 1 and 2, so confusing a value with an index
        // would show. The current value 7 is the item "mid" at index 1.
        const int values[] = { 3, 7, 9 };
        for (int i = 0; i < 3; ++i)
        {
            SubstanceEnumItem item;
            item.value = values[i];
            item.text = texts[i];
            mode.enumValues.push_back(item);
        }
        mode.value.scalar[0] = 7;
        // The braced list copies the inputs, so "time" and "mode" must be complete before this
        // line. Its order is the order the descriptions are expected in.
        for (const SubstanceInput& input : { time, Input("flag", 1, 0), Input("tint", 3, 3), mode,
                                             Input("image", SubstanceInput::kTypeTexture, 5) })
            material->GetInputs().push_back(input);
        material->SetPackagePPtr(PPtr<SubstanceArchive>(package->GetInstanceID()));
        // Resolved last, once the textures, inputs and package have been set.
        material->ResolveReferences(false);
        return *material;
    }

    ProceduralMaterial* material = nullptr;
    std::vector<ProceduralTexture*> textures;
    Object* package = nullptr;
    // Passed to C# by address, as Mono takes an int argument, while an object argument is passed
    // as the object pointer itself.
    int m_CacheSize = 0;

private:
    // Declared before the scope that points to it, so it is constructed first and destroyed last.
    RecordingGfxDevice m_Device;
    ScopedGfxDevice m_Scope;
    bool m_CreatedSystem = false;
};

TEST_F(SubstanceBindingsTest, InputsAreFoundByExactNameAndUnknownNamesChangeNothing)
{
    ProceduralMaterial& m = Make();
    EXPECT_EQ(Call1("Inputs", Wrap(&m)),
              "False True 0 -1 0.5, 2.5 True False, 0.25 0.5 1 2, 1 0.5 0.25 0, 0 0 0 0, 1 1 2 9, True False False");
    // Call gives a raised exception back as text, so a missing material is checked by comparing a
    // name.
    EXPECT_EQ(Call("NullSelf", nullptr), "NullReferenceException");
}

TEST_F(SubstanceBindingsTest, DescriptionsListEveryInputInOrder)
{
    ProceduralMaterial& m = Make();
    // After the count come name, label, group, type, clamping, minimum, maximum, step and
    // enumeration texts. An empty label and group leave three spaces between "flag" and its type
    // 1.
    EXPECT_EQ(Call1("Descriptions", Wrap(&m)),
              "5 | $time Time Animation 0 False -3.402823E+38 3.402823E+38 0 [] | flag   1 False -3.402823E+38 3.402823E+38 0 [] | "
              "tint   3 False -3.402823E+38 3.402823E+38 0 [] | mode   7 True -1 5 1 [low,mid,high] | "
              "image   8 False -3.402823E+38 3.402823E+38 0 []");
}

TEST_F(SubstanceBindingsTest, CacheSizeLoadingAndReadableState)
{
    ProceduralMaterial& m = Make();
    // Without a cache record the size reads 4 whatever was set.
    m_CacheSize = 1;
    void* first[] = { Wrap(&m), &m_CacheSize };
    EXPECT_EQ(Call("State", first), "4 -5 True 1 False 0 False True False True 3");
    SubstanceLinkedHandle handle;
    m.SetLinkedHandle(&handle);
    // Reading translates the stored number while writing does not: setting 7 reads back 0, yet the
    // handle still holds 7.
    const struct { int set; const char* reads; } cases[] = { { 0, "1" }, { 1, "2" }, { 2, "3" }, { 3, "3" }, { 7, "0" }, { -1, "0" } };
    for (const auto& c : cases)
    {
        m_CacheSize = c.set;
        void* arguments[] = { Wrap(&m), &m_CacheSize };
        const std::string text = Call("State", arguments);
        // Only the first field, up to the first space, depends on the case and is compared.
        EXPECT_EQ(text.substr(0, text.find(' ')), c.reads) << c.set;
        EXPECT_EQ(handle.cacheSize, c.set);
    }
    // The handle dies at the end of this body, before the fixture's destructor runs, so the
    // material must let go of it here.
    m.SetLinkedHandle(nullptr);
    EXPECT_NE(0u, m.GetFlags() & ProceduralMaterial::kFlagReadable);
    EXPECT_EQ(1, GetSubstanceSystem()->GetProcessorUsage());
}

TEST_F(SubstanceBindingsTest, PresetTextRestoresTheInputs)
{
    ProceduralMaterial& m = Make();
    EXPECT_EQ(Call1("Preset", Wrap(&m)), " <presetinput identifier=\"$time\" uid=\"12\" type=\"0\" value=\"0.500000\"/>, 0.5 0.5");
}

TEST_F(SubstanceBindingsTest, GeneratedTexturesAndTheirPixels)
{
    ProceduralMaterial& m = Make();
    LogCapture log;
    // A compressed output fills nothing, yet the array of max(1, w) x max(1, h) colours comes back.
    EXPECT_EQ(Call1("Textures", Wrap(&m)), "2 A B, B True 2 True False, 3 4");
    // The warning names the material, "Rock" from Make. The capture has to exist before the call
    // to catch it.
    EXPECT_TRUE(log.Contains("Substance Rock should be set to RAW in order to use GetPixels32 on its texture outputs."));
}
}

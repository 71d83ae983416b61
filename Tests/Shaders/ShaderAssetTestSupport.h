#pragma once
// Shared pieces of the shader-asset and material tests: a device made current for the case
// (the shared error shader is parsed on it and destroyed with it), the shader name registry in
// its manager slot, objects made by the case destroyed at its end, and a device that records
// command lists the way the threaded client device does.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "External/prismel/Library/ShaderParser.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/GfxDisplayList.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Pass.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"

// A recording device whose command lists count their replays.
class ListRecordingGfxDevice : public RecordingGfxDevice
{
public:
    class CountingList : public GfxDisplayList
    {
    public:
        explicit CountingList(ListRecordingGfxDevice& device) : m_Device(device) {}
        void Call() override { ++m_Device.replays; }

    protected:
        void Destroy() override { delete this; }

    private:
        ListRecordingGfxDevice& m_Device;
    };

    bool BeginRecording(UInt32) override
    {
        ++recordings;
        return true;
    }
    bool EndRecording(GfxDisplayList** outList) override
    {
        *outList = new CountingList(*this);
        return true;
    }

    int recordings = 0;
    int replays = 0;
};

class ShaderAssetTest : public testing::Test
{
protected:
    ShaderAssetTest() : m_SavedCaps(gGraphicsCaps), m_SavedKeywords(GetGlobalShaderKeywordSet())
    {
        gGraphicsCaps.hasFixedFunction = true;
    }
    ~ShaderAssetTest() override
    {
        for (size_t i = m_Objects.size(); i-- > 0;)
            DestroySingleObject(Object::IDToPointer(m_Objects[i]));
        DestroySingleObject(GetDefaultShader());
        CleanupShaders();
        SetManagerPtrInContext(ManagerContext::kScriptMapper, nullptr);
        DestroySingleObject(mapper);
        Prismel::SetReferencedShaderLookup(nullptr);
        m_Scope.reset();
        m_Device.reset();
        gGraphicsCaps = m_SavedCaps;
        GetGlobalShaderKeywordSet() = m_SavedKeywords;
        Prismel::SetCurrentFogMode(0);
        SetActiveColorSpace(m_SavedColorSpace);
    }

    // Makes the device current (before the case makes any shader).
    void UseDevice(GfxDevice* device)
    {
        m_Device.reset(device);
        m_Scope.reset(new ScopedGfxDevice(device));
        Prismel::InitPrismel();
        InstallReferencedShaderLookup();
        mapper = CreateObjectFromCode<ScriptMapper>();
        SetManagerPtrInContext(ManagerContext::kScriptMapper, mapper);
    }

    template<class T> T* Track(T* object)
    {
        m_Objects.push_back(object->GetInstanceID());
        return object;
    }
    // A shader from code: produced, given the text, awoken (parsed once).
    Shader* MakeShader(const std::string& text) { return Track(CreateShaderFromText(text.c_str(), 0)); }
    Shader* MakeRegisteredShader(const std::string& text, const char* registeredName = nullptr)
    {
        Shader* shader = MakeShader(text);
        mapper->AddShader(shader, registeredName != nullptr ? registeredName : shader->GetName());
        return shader;
    }
    Material* MakeMaterial(Shader* shader)
    {
        Material* material = Track(CreateObjectFromCode<Material>());
        if (shader != nullptr)
            material->SetShader(shader);
        return material;
    }

    ScriptMapper* mapper = nullptr;

private:
    GraphicsCaps m_SavedCaps;
    ShaderKeywordSet m_SavedKeywords;
    int m_SavedColorSpace = GetActiveColorSpace();
    std::vector<int> m_Objects;
    std::unique_ptr<GfxDevice> m_Device;
    std::unique_ptr<ScopedGfxDevice> m_Scope;
};

// A fixed-function shader with one pass of the given body and subshader tags.
inline std::string FixedFunctionShader(const char* name, const char* passBody = "", const char* subShaderTags = "",
                                       const char* properties = "")
{
    return std::string("Shader \"") + name + "\" { Properties { " + properties + " } SubShader { " + subShaderTags +
           " Pass { " + passBody + " } } }";
}

#pragma once
// The GUI layer tests' scene: a 640 x 480 window in the render manager, the recording device
// (with a recording dynamic buffer), a camera with a GUI layer, and the built-in resources the GUI
// elements look up ("Internal-GUITexture.shader" and an "Arial.ttf" of fixed metrics with its
// material), made once per process.
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Tests/BaseClasses/SceneTestSupport.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/RecordingVBO.h"

class Font;
class Material;

// A recording device that also keeps every view matrix it is given, in order.
class ViewRecordingDevice : public RecordingGfxDevice
{
public:
    std::vector<Matrix4x4f> views;
    void SetViewMatrix(const float matrix[16]) override;
};

class GUILayerTest : public testing::Test
{
protected:
    GUILayerTest();
    ~GUILayerTest() override;

    // An enabled camera with an enabled GUI layer on its own active game object.
    Camera* MakeCameraWithLayer(GUILayer** layer = nullptr);
    // An active game object holding a new component of T at the local position.
    template<class T> T* MakeElement(const Vector3f& localPosition, int layer = 0)
    {
        Vorna::GameObject* go = MakeGameObject("Element");
        m_Made.push_back(go);
        go->SetLayer(layer);
        go->QueryComponent<Transform>()->SetLocalPosition(localPosition);
        T* element = NewTestObject<T>();
        element->Reset();
        element->SetEnabled(true);
        go->AddComponentInternal(element);
        element->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        return element;
    }

    RenderManager* m_Manager = nullptr;
    ViewRecordingDevice m_Device;
    RecordingDynamicVBO m_VBO{ &m_Device };
    std::vector<Vorna::GameObject*> m_Made;

private:
    GfxDevice* m_PreviousDevice = nullptr;
};

namespace GUILayerTestSupport
{
// The built-in "Arial.ttf": codes 33..126 are 8 wide with vert (0, 0, 8, -10), the space 4; line
// spacing 12, ascent 10, font size 12, the default pixel scale 0.1; its default material is on the built-in
// GUI texture shader.
// Made again on the next call after DestroyBuiltinFont.
Font* BuiltinFont();
void DestroyBuiltinFont();
Material* BuiltinFontMaterial();
}

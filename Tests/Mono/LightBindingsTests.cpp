// VornaEngine.Light's static light list reached from C#: the registered lights of one type whose
// culling mask holds a layer (taken modulo 32), in the light manager's order.
#include <gtest/gtest.h>
#include <string>
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Mono/BindingCallTest.h"

namespace
{
// Builds lights natively, asks a script for those of one type and layer, and compares the count
// and instance IDs it prints. The list comes from the light manager, so the fixture makes one if
// none exists and removes just the one it made.
class LightBindingsTest : public BindingCallTest
{
protected:
    LightBindingsTest() : BindingCallTest("LightCalls")
    {
        m_OwnsManager = GetLightManagerPtr() == nullptr;
        if (m_OwnsManager)
            CreateLightManager();
    }
    ~LightBindingsTest() override
    {
        // The lights go first, because enabled ones are still registered with the manager
        // destroyed below.
        world.DestroyAll();
        if (m_OwnsManager)
            DestroyLightManager();
    }

    Light* MakeLight(int type, UInt32 cullingMask, bool enabled = true)
    {
        Vorna::GameObject* go = world.MakeGameObject("Light");
        EngineString error;
        // The unchecked add reports failure through a null result and the error text, which the
        // check prints.
        Light* light = static_cast<Light*>(AddComponentUnchecked(*go, CLASS_Light, nullptr, &error));
        EXPECT_NE(light, nullptr) << error;
        light->SetType(type);
        light->SetCullingMask(cullingMask);
        light->SetEnabled(enabled);
        return light;
    }
    std::string Lights(int type, int layer)
    {
        void* arguments[] = { &type, &layer };
        return Call("GetLights", arguments);
    }

    bool m_OwnsManager = false;
};

// The leading space lets names be appended straight after the count, as in "2: Light 14 Light 15".
std::string Name(const Light* light) { return " Light " + std::to_string(light->GetInstanceID()); }
}  // namespace

// Lights are made in the order in which the answers must name them. For layer 0 just the full mask
// matches, since 1u << 1 and 1u << 31 leave bit 0 clear.
TEST_F(LightBindingsTest, LightsOfTheTypeWhoseMaskHoldsTheLayerInListOrder)
{
    Light* sunAll = MakeLight(Light::kDirectional, 0xFFFFFFFFu);
    Light* point = MakeLight(Light::kPoint, 0xFFFFFFFFu);
    Light* sunLayer1 = MakeLight(Light::kDirectional, 1u << 1);
    Light* sunLayer31 = MakeLight(Light::kDirectional, 1u << 31);
    MakeLight(Light::kDirectional, 0xFFFFFFFFu, false);  // disabled: not registered

    struct Case { int type, layer; std::string expected; };
    const Case cases[] = {
        { Light::kDirectional, 1, "2:" + Name(sunAll) + Name(sunLayer1) },
        { Light::kDirectional, 33, "2:" + Name(sunAll) + Name(sunLayer1) },  // layer 33 is layer 1
        { Light::kDirectional, 0, "1:" + Name(sunAll) },
        { Light::kDirectional, 31, "2:" + Name(sunAll) + Name(sunLayer31) },
        { Light::kPoint, 5, "1:" + Name(point) },
        { Light::kSpot, 1, "0:" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Lights(c.type, c.layer), c.expected) << "type " << c.type << " layer " << c.layer;
    // Disabling takes a light off the list at once, so the answer for layer 1 shrinks from two
    // lights to one.
    sunAll->SetEnabled(false);
    EXPECT_EQ(Lights(Light::kDirectional, 1), "1:" + Name(sunLayer1));
}

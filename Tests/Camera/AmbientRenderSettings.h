#pragma once
// A scene's render settings with a flat grey ambient colour, made current in the manager context.
#include <vector>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Tests/BaseClasses/SceneTestSupport.h"

// Appended to objects (the caller destroys them and clears the context's slot).
inline RenderSettings* MakeAmbientRenderSettings(float ambient, std::vector<Object*>& objects)
{
    RenderSettings* settings = NewTestObject<RenderSettings>();
    objects.push_back(settings);
    settings->Reset();
    settings->SetAmbientLight(ColorRGBAf(ambient, ambient, ambient, 1.0f));
    SetManagerPtrInContext(ManagerContext::kRenderSettings, settings);
    settings->AwakeFromLoad(kDefaultAwakeFromLoad);
    return settings;
}

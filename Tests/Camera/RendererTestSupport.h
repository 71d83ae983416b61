#pragma once
// A renderer with a settable local box, a component that logs the render messages it receives, and
// a fixture that gives each test a fresh scene and renderers on game objects of their own.
#include <functional>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/VornaScene.h"
#include "Runtime/Filters/Renderer.h"
#include "Tests/BaseClasses/SceneTestSupport.h"

class TestRenderer : public Renderer
{
public:
    TestRenderer(MemLabelId label, ObjectCreationMode mode) : Renderer(0, label, mode) {}
    // Logs "Draw:<game object name>:<sub-mesh>" into RenderLog().
    void Render(int subset, const ShaderChannelBindings&) override;
    void UpdateLocalAABB() override
    {
        m_TransformInfo.localAABB = localBox;
        ++localBoxUpdates;
    }
    AABB localBox = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    int localBoxUpdates = 0;
};

// Logs "<message>:<game object name>" into RenderLog() for OnPreCull, OnWillRenderObject,
// OnBecameVisible, OnBecameInvisible, OnPreRender and OnPostRender; with wantsWillRender it declares OnWillRenderObject.
class RenderMessageLogger : public TestListener
{
public:
    RenderMessageLogger(MemLabelId label, ObjectCreationMode mode) : TestListener(label, mode) {}
    uint32_t CalculateSupportedMessages() override { return wantsWillRender ? uint32_t(Vorna::kHasOnWillRenderObject) : 0u; }
    bool wantsWillRender = false;
};

std::vector<std::string>& RenderLog();
inline void TestRenderer::Render(int subset, const ShaderChannelBindings&)
{
    RenderLog().push_back(std::string("Draw:") + GetName() + ":" + std::to_string(subset));
}
// Hooks run by the logger's handlers (cleared by the fixture).
std::vector<std::pair<std::string, std::function<void()> > >& RenderHooks();
// Registers the logger's handlers (the environment's handler step).
void RegisterRenderMessageLogger();

class RendererTest : public testing::Test
{
protected:
    RendererTest() { RenderLog().clear(); RenderHooks().clear(); }
    ~RendererTest() override
    {
        RenderHooks().clear();
        for (Vorna::GameObject* go : made)
            DestroyHierarchy(go);
        UpdateAllRenderers();
        DestroyScene();
    }
    // A TestRenderer on its own active game object; joined to the scene when asked (through the
    // update list, as the player does).
    TestRenderer* MakeRenderer(const char* name, const Vector3f& position, bool join = true, int layer = 0)
    {
        Vorna::GameObject* go = MakeGameObject(name);
        made.push_back(go);
        go->SetLayer(layer);
        go->QueryComponent<Transform>()->SetPosition(position);
        TestRenderer* renderer = NewTestObject<TestRenderer>();
        go->AddComponentInternal(renderer);
        if (join)
            UpdateAllRenderers();
        return renderer;
    }
    RenderMessageLogger* AddLogger(TestRenderer* renderer, bool wantsWillRender)
    {
        RenderMessageLogger* logger = NewTestObject<RenderMessageLogger>();
        logger->wantsWillRender = wantsWillRender;
        renderer->GetGameObject().AddComponentInternal(logger);
        renderer->GetGameObject().GetSupportedMessagesRecalculate();
        renderer->SupportedMessagesDidChange(0);
        return logger;
    }
    std::vector<Vorna::GameObject*> made;
};

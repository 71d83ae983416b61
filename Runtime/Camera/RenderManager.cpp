/*
 * Keeps cameras as instance ids in depth-ordered lists, walks those lists to cull and render, and
 * warms up shader programs ahead of use. Both walks raise one shared flag that turns AddCamera and
 * RemoveCamera into queue writers, then lower it and replay the queues. Drawing itself goes
 * through an installed function pointer, so the walks decide only order, current camera and scene
 * bookkeeping. The warmup is independent of the manager: it fills one dummy triangle and redraws
 * it under successive global keyword sets.
 */
#include "Runtime/Camera/RenderManager.h"
#include <cstring>
#include <set>
#include "PlatformDependent/Win/SystemServices.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/VornaScene.h"
#include "Runtime/Misc/PlayerLoopServices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/SavedMatrixState.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerMarkers.h"
#include "Runtime/Shaders/DynamicVBO.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Pass.h"
#include "Runtime/Shaders/ProgramVariants.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/SubShader.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(RenderManager)

namespace
{
// Null when the id does not lead to a Camera; the walks and the depth search pass over such
// entries.
Camera* ResolveCamera(int instanceID) { return dynamic_cast<Camera*>(Object::IDToPointer(instanceID)); }

RenderManager::CameraRenderFunction* s_RenderCamera = nullptr;

// Culls the camera and, while it stays enabled, renders it.
void CullAndRender(Camera& camera)
{
    if (!camera.GetEnabled())
        return;
    camera.Cull();
    if (camera.GetEnabled() && s_RenderCamera != nullptr)
        s_RenderCamera(camera);
}
}

void RenderManager::SetCameraRenderFunction(CameraRenderFunction* function) { s_RenderCamera = function; }

void RenderManager::RenderOffscreenCameras()
{
    // While this is set, AddCamera and RemoveCamera leave both lists alone, so the iterator of the
    // loop below stays valid whatever a camera's callbacks request.
    m_InsideRenderOrCull = true;
    int savedViewport[4];
    for (int i = 0; i < 4; ++i)
        savedViewport[i] = m_CurrentViewPort[i];
    for (int id : m_OffScreenCameras)
    {
        Camera* camera = ResolveCamera(id);
        PlayerLoopProfilerSample sample("Camera.Render");
        // Set before culling, so code run by the camera already sees it as current. After the walk
        // it still names the last camera visited.
        m_CurrentCamera = camera;
        if (camera != nullptr)
            CullAndRender(*camera);
        // Removals deferred by this camera's callbacks: left waiting, a later immediate removal
        // could move their slots.
        GetScene().ApplyPendingRemovals();
    }
    for (int i = 0; i < 4; ++i)
        m_CurrentViewPort[i] = savedViewport[i];
    // Must be cleared before the queues are replayed: with it set, the replayed calls would only
    // queue themselves again, and the closing clear() calls would drop them.
    m_InsideRenderOrCull = false;
    AddRemoveCamerasDelayed();
}

void RenderManager::RenderCameras()
{
    m_InsideRenderOrCull = true;
    for (int id : m_Cameras)
    {
        Camera* camera = ResolveCamera(id);
        PlayerLoopProfilerSample sample("Camera.Render");
        VornaScene& scene = GetScene();
        scene.ApplyPendingOcclusionSetup();
        m_CurrentCamera = camera;
        if (camera != nullptr)
            CullAndRender(*camera);
        scene.ApplyPendingRemovals();
    }
    m_InsideRenderOrCull = false;
    AddRemoveCamerasDelayed();
}

RenderManager::RenderManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_CurrentCamera(nullptr), m_InsideRenderOrCull(false),
      m_WindowRect(0.0f, 0.0f, 128.0f, 128.0f), m_CurrentViewPort{ 0, 0, 128, 128 }
{
}

void RenderManager::AddCamera(Camera* camera)
{
    const int id = camera != nullptr ? camera->GetInstanceID() : 0;
    if (m_InsideRenderOrCull)
    {
        // The last request of a walk wins: remove then add leaves only the add, and RemoveCamera
        // cancels a queued add in the same way.
        m_CamerasToRemove.remove(id);
        m_CamerasToAdd.push_back(id);
        return;
    }
    // Leaving both lists first prevents duplicates and lets a repeated call re-sort a camera whose
    // depth or target texture has changed.
    m_Cameras.remove(id);
    m_OffScreenCameras.remove(id);
    if (camera == nullptr)
        return;
    CameraContainer& list = camera->GetTargetTexture() != nullptr ? m_OffScreenCameras : m_Cameras;
    const float depth = camera->GetDepth();
    for (CameraContainer::iterator it = list.begin(); it != list.end(); ++it)
    {
        Camera* other = ResolveCamera(*it);
        // The strict comparison places a camera behind its equals: adding depth 1 to 0, 1, 1, 2
        // stops at the 2 and inserts before it.
        if (other != nullptr && other->GetDepth() > depth)
        {
            list.insert(it, id);
            return;
        }
    }
    list.push_back(id);
}

void RenderManager::RemoveCamera(Camera* camera)
{
    const int id = camera != nullptr ? camera->GetInstanceID() : 0;
    m_CamerasToAdd.remove(id);
    m_CamerasToRemove.remove(id);
    if (m_InsideRenderOrCull)
        m_CamerasToRemove.push_back(id);
    else
    {
        m_Cameras.remove(id);
        m_OffScreenCameras.remove(id);
    }
    if (camera != nullptr && camera == m_CurrentCamera)
        m_CurrentCamera = m_Cameras.empty() ? nullptr : ResolveCamera(m_Cameras.front());
}

void RenderManager::AddRemoveCamerasDelayed()
{
    // Copies: RemoveCamera and AddCamera edit the queues they come from.
    const CameraContainer removals(m_CamerasToRemove);
    m_CamerasToRemove.clear();
    for (int id : removals)
        RemoveCamera(ResolveCamera(id));
    m_CamerasToRemove.clear();
    // Copied only after the removals have run, because RemoveCamera also edits the add queue.
    const CameraContainer additions(m_CamerasToAdd);
    m_CamerasToAdd.clear();
    for (int id : additions)
        AddCamera(ResolveCamera(id));
    m_CamerasToAdd.clear();
}

void RenderManager::SetWindowRect(const Rectf& rect)
{
    // Stored before the cameras are told, so one that asks for the window rect while resetting its
    // aspect gets the new value.
    m_WindowRect = rect;
    for (int id : m_Cameras)
        if (Camera* camera = ResolveCamera(id))
            camera->ResetAspectIfImplicit();
}

void RenderManager::AddCameraRenderable(Renderable* renderable, int queue)
{
    m_Renderables.insert(std::make_pair(queue, renderable));
}

void RenderManager::RemoveCameraRenderable(Renderable* renderable)
{
    // The map is keyed by queue, so finding a renderable means scanning by value. erase returns
    // the following iterator, which keeps the loop valid after a match.
    for (Renderables::iterator it = m_Renderables.begin(); it != m_Renderables.end();)
    {
        if (it->second == renderable)
            it = m_Renderables.erase(it);
        else
            ++it;
    }
}

RenderManager* GetRenderManagerPtr()
{
    return static_cast<RenderManager*>(GetManagerFromContext(ManagerContext::kRenderManager));
}

RenderManager& GetRenderManager() { return *GetRenderManagerPtr(); }

void RegisterRenderManagerClass() { SetClassRegistrationWithTransferSlots<RenderManager>(); }

INSTANTIATE_TEMPLATE_TRANSFER(RenderManager)

void RenderManager::InvokeOnRenderObjectCallbacks()
{
    if (m_OnRenderObjectCallbacks.empty())
        return;
    // The nodes move to a local list and back one by one, so each is called once even when
    // callbacks unlink or link behaviours.
    List pending;
    pending.append(m_OnRenderObjectCallbacks);
    while (!pending.empty())
    {
        BehaviourListNode& node = static_cast<BehaviourListNode&>(*pending.front());
        // Relinked before the call, so a behaviour that unlinks itself leaves the main list for
        // good. With A, B and C linked, if A unlinks C, C is not called; if A links D, D joins the
        // main list, not the pending one, and waits for the next invocation.
        node.RemoveFromList();
        m_OnRenderObjectCallbacks.push_back(node);
        if (MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(node.GetOwner()))
            behaviour->RenderObject();
    }
}

namespace
{
typedef std::set<const void*, std::less<const void*>, stl_allocator<const void*, kMemRendererId> > SeenSet;

struct ShaderWarmup
{
    // Both sets live as long as the warmup object, so passes and programs shared between shaders
    // are drawn once for the whole run.
    SeenSet passes;
    SeenSet programs;
    DynamicVBO& vbo;
    const Prismel::PropertyValueSheet* properties;

    explicit ShaderWarmup(DynamicVBO& buffer) : vbo(buffer), properties(nullptr) {}

    // Applies the pass and draws the dummy triangle left in the dynamic buffer.
    void Draw(Prismel::Pass& pass)
    {
        // Only normal passes come here, and applying one always gives its channel bindings.
        if (const ShaderChannelBindings* channels = pass.ApplyPass(properties))
            vbo.DrawChunk(*channels);
    }

    int WarmupPass(Prismel::Pass& pass)
    {
        if (pass.GetKind() != Prismel::Pass::kKindNormal || !passes.insert(&pass).second)
            return 0;
        Prismel::ProgramVariants* vertex = pass.GetProgram(kShaderVertex);
        Prismel::ProgramVariants* fragment = pass.GetProgram(kShaderFragment);
        Prismel::ProgramVariants* program = fragment;
        // The program with more variants drives the loop, and a tie keeps the fragment program: 6
        // vertex against 4 fragment variants gives 6 draws, 4 against 4 walks the fragment ones.
        if (vertex != nullptr && (fragment == nullptr || vertex->GetVariantCount() > fragment->GetVariantCount()))
            program = vertex;
        if (program == nullptr)
        {
            // Without a program there are no variants to walk, so one draw under the current
            // keywords is enough.
            Draw(pass);
            return 1;
        }
        if (!programs.insert(program).second)
            return 0;
        // A reference, so each assignment below changes the global set before the pass is applied.
        // WarmupShader restores it.
        ShaderKeywordSet& keywords = GetGlobalShaderKeywordSet();
        const int count = program->GetVariantCount();
        for (int i = 0; i < count; ++i)
        {
            keywords = program->GetVariantKeywords(i);
            Draw(pass);
        }
        return count;
    }

    int WarmupShader(const Prismel::IntShader& shader)
    {
        ShaderKeywordSet& keywords = GetGlobalShaderKeywordSet();
        // A copy, since the variant loops overwrite the global set.
        const ShaderKeywordSet saved = keywords;
        properties = shader.GetDefaultProperties();
        int count = 0;
        for (int s = 0; s < shader.GetSubShaderCount(); ++s)
        {
            const Prismel::SubShader& sub = shader.GetSubShader(s);
            for (int p = 0; p < sub.GetListedPassCount(); ++p)
                count += WarmupPass(*sub.GetPass(p));
        }
        keywords = saved;
        return count;
    }
};

const UInt32 kWarmupChannels = 63;  // position, normal, colour, two texture coordinates, tangent
// Bytes per vertex, in the channel order above: 12 + 12 + 4 + 8 + 8 + 16 = 60. It must follow any
// change to the channel mask, as it sizes the memset.
const UInt32 kWarmupVertexSize = 60;
}  // namespace

void WarmupAllShaders()
{
    PROFILER_AUTO(gShaderWarmupAllShaders, nullptr);
    const double start = GetTimeSinceStartup();
    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    if (!vbo.GetChunk(kWarmupChannels, 3, 0, kDrawTriangleStrip, &vertices, &indices))
        return;
    // Three identical vertices make a triangle without area, so the draws cover no pixels.
    std::memset(vertices, 0, 3 * kWarmupVertexSize);
    // Filled once and released before the first draw; every Draw reuses this chunk, so nothing
    // else may fill the dynamic buffer until the loop ends.
    vbo.ReleaseChunk(3, 0);

    SavedMatrixState savedMatrices;
    LoadFullScreenOrthoMatrix(-1.0f, 100.0f);
    ShaderWarmup warmup(vbo);
    int shaders = 0;
    int combinations = 0;
    std::vector<int> ids;
    Object::FindAllDerivedObjects(ClassID(Shader), &ids);
    for (int id : ids)
    {
        Shader* shader = dynamic_cast<Shader*>(Object::IDToPointer(id));
        if (shader == nullptr || shader->GetShader() == nullptr)
            continue;
        ++shaders;
        combinations += warmup.WarmupShader(*shader->GetShader());
    }
    LogPrintf("Shader warmup: %i shaders %i combinations %.3fs\n", shaders, combinations,
              GetTimeSinceStartup() - start);
}

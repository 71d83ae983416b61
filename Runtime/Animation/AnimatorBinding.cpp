// The Animator's binding: the skeleton to the Transforms below it, the Kinemo records, the layer
// masks and the clips of the controller's leaf slots, and their release.
#include "Runtime/Animation/AnimatorBinding.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/kinemo/AvatarConstant.h"
#include "Runtime/kinemo/AvatarMemoryCopy.h"
#include "Runtime/kinemo/ClipEvaluation.h"

namespace
{
// Compares by length because name points into a path and need not end after length bytes; testing
// strlen first keeps memcmp inside both strings. A Transform without a game object or a name
// matches nothing.
bool HasName(Transform& transform, const char* name, size_t length)
{
    Vorna::GameObject* go = transform.GetGameObjectPtr();
    if (go == nullptr)
        return false;
    const char* own = go->GetName();
    return own != nullptr && std::strlen(own) == length && std::memcmp(own, name, length) == 0;
}
}  // namespace

Transform* FindDescendantByName(Transform& transform, const char* name, size_t length)
{
    // An explicit stack of (transform, next child): a deep hierarchy from a file cannot exhaust
    // the thread's stack.
    struct Frame
    {
        Transform* transform;
        int next;
    };
    dynamic_array<Frame> stack(kMemAnimationTemp);
    stack.push_back(Frame{&transform, 0});
    while (!stack.empty())
    {
        // Taken anew on each pass, because push_back below may move the frames; top must not be
        // used after that call.
        Frame& top = stack.back();
        if (top.next >= top.transform->GetChildrenCount())
        {
            stack.pop_back();
            continue;
        }
        // next advances before the child's frame is pushed, so that once that frame is popped the
        // search goes on with the following sibling.
        Transform& child = top.transform->GetChild(top.next++);
        if (HasName(child, name, length))
            return &child;
        stack.push_back(Frame{&child, 0});
    }
    return nullptr;
}

Transform* FindTransformByPath(Transform& root, const char* path)
{
    Transform* at = &root;
    const char* segment = path;
    while (at != nullptr)
    {
        const char* slash = std::strchr(segment, '/');
        const size_t length = slash != nullptr ? size_t(slash - segment) : std::strlen(segment);
        // An element may lie several levels below the previous one, and there is no way back: if
        // the first "Hips" found has no "Spine" below it, "Hips/Spine" gives null even when a
        // second "Hips" has one.
        at = FindDescendantByName(*at, segment, length);
        if (slash == nullptr)
            return at;
        segment = slash + 1;
    }
    return nullptr;
}

// Fills two parallel lists: entry i of m_BoundTransforms is the instance ID of the Transform for
// skeleton node m_BoundNodes[i]. Nodes without a Transform are left out, so an entry's position
// need not equal its node index: if only node 2 is not found, entry 2 holds node 3.
bool Animator::BindSkeleton()
{
    m_BoundTransforms.clear();
    m_BoundNodes.clear();
    Avatar* avatar = GetAvatar();
    const AvatarConstant* constant = avatar != nullptr ? avatar->GetAvatarConstant() : nullptr;
    if (constant == nullptr)
    {
        ErrorStringObject("Avatar binding is not valid", GetInstanceID());
        return false;
    }
    Vorna::GameObject* go = GetGameObjectPtr();
    Transform* own = go != nullptr ? go->QueryComponentExactType<Transform>() : nullptr;
    // Node 0 stands for the Animator's own Transform and is entered even when there is none, with
    // ID 0, so that both lists begin with it.
    m_BoundTransforms.push_back(own != nullptr ? own->GetInstanceID() : 0);
    m_BoundNodes.push_back(0);
    const Skeleton& skeleton = *constant->m_Skeleton;
    for (UInt32 node = 1; node < skeleton.m_Count; ++node)
    {
        const EngineString path = FindTOSPath(avatar->GetTOS(), skeleton.m_ID[node]);
        // A node ID that has no path stops the whole bind and empties both lists, whereas a path
        // that names no Transform, below, loses just that node.
        if (path.empty())
        {
            ErrorStringObject("Binding Skeleton to Avatar failed", GetInstanceID());
            m_BoundTransforms.clear();
            m_BoundNodes.clear();
            return false;
        }
        Transform* found = own != nullptr ? FindTransformByPath(*own, path.c_str()) : nullptr;
        if (found == nullptr)
        {
            LogString(Format("[kinemo]: BindSkeleton: cannot find Transform '%s'", path.c_str()));
            continue;
        }
        m_BoundTransforms.push_back(found->GetInstanceID());
        m_BoundNodes.push_back(int(node));
    }
    return true;
}

bool Animator::IsControlled(const Transform& transform) const
{
    return std::find(m_BoundTransforms.begin(), m_BoundTransforms.end(), transform.GetInstanceID()) != m_BoundTransforms.end();
}

// ------------------------------------------------------------ Prepare and ClearBindings

Transform* Animator::GetOwnTransform() const
{
    Vorna::GameObject* go = GetGameObjectPtr();
    return go != nullptr ? go->QueryComponentExactType<Transform>() : nullptr;
}

const char* Animator::GetAnimatorName() const
{
    Vorna::GameObject* go = GetGameObjectPtr();
    return go != nullptr && go->GetName() != nullptr ? go->GetName() : "";
}

void Animator::Warn(const char* message) const
{
    if (m_LogWarnings)
        WarningStringObject(message, GetInstanceID());
}

// Rebuilds the binding from nothing: skeleton, avatar records, controller records with their
// clips, then the packing of the memory. The controller steps use records that the avatar step
// makes, so that order is fixed. An Animator without a controller ends up unbound, since a null
// controller constant counts as a stopped bind.
void Animator::Prepare()
{
    ClearBindings();
    Avatar* avatar = GetAvatar();
    const AvatarConstant* avatarConstant = avatar != nullptr ? avatar->GetAvatarConstant() : nullptr;
    if (avatarConstant == nullptr || !BindSkeleton())
        return;
    AnimatorController* controller = GetRuntimeAnimatorController();
    const ControllerConstant* controllerConstant = controller != nullptr ? controller->GetControllerConstant() : nullptr;
    bool bound = BindAvatarRecords(*avatar, *avatarConstant) && controllerConstant != nullptr;
    if (bound)
    {
        // Set before BindController, because CreateControllerBindings, BindClips and BindClip read
        // the constant from this member.
        m_ControllerConstant = controllerConstant;
        WarnOfClipsWithoutMuscleData();
        controller->GetUserList().AddHandle(m_ControllerLink);
        bound = BindController(*controllerConstant) && PackMemory();
    }
    if (!bound)
    {
        // Nothing of a stopped bind stays reachable: no job may see a partial record.
        ClearBindings();
        m_BoundTransforms.clear();
        m_BoundNodes.clear();
        return;
    }
    ++m_BindingGeneration;
    // Has to follow the creation of m_Memory, which receives the values; both bits are passed so
    // that position and rotation are filled in together.
    SetAvatarRootFromTransform(Transform::kPositionChanged | Transform::kRotationChanged);
    UpdateVisibility();
}

bool Animator::BindAvatarRecords(Avatar& avatar, const AvatarConstant& constant)
{
    avatar.GetUserList().AddHandle(m_AvatarLink);
    m_AvatarConstant = &constant;
    KinemoAllocator& allocator = *m_KinemoAllocator;
    // Each record is made only if the one before it was, so a refused allocation leaves the later
    // pointers null and the test of m_Output covers all four. What was made stays in the members,
    // where Prepare has ClearBindings release it.
    m_Memory = CreateAvatarMemory(constant, allocator);
    m_Input = m_Memory != nullptr ? CreateAvatarInput(constant, allocator) : nullptr;
    m_Workspace = m_Input != nullptr ? CreateAvatarWorkspace(constant, allocator) : nullptr;
    m_Output = m_Workspace != nullptr ? CreateAvatarOutput(constant, allocator) : nullptr;
    return m_Output != nullptr;
}

void Animator::WarnOfClipsWithoutMuscleData()
{
    if (!m_LogWarnings)
        return;
    for (const PPtr<AnimationClip>& entry : GetRuntimeAnimatorController()->GetAnimationClips())
    {
        AnimationClip* clip = CheckedPPtrCast<AnimationClip>(entry);
        if (clip != nullptr && clip->GetMuscleClip() == nullptr)
            Warn(Format("Animatorcontroller failed to load AnimationClip %s", clip->GetName()).c_str());
    }
}

bool Animator::BindController(const ControllerConstant& constant)
{
    // The controller workspace must exist before CreateControllerBindings runs, because BindClip
    // stores clip memory in its m_LayerClipMemory.
    m_Workspace->m_ControllerWorkspace = CreateControllerWorkspace(constant, *m_AvatarConstant, *m_KinemoAllocator);
    return m_Workspace->m_ControllerWorkspace != nullptr && CreateControllerBindings();
}

// The tree reached from the memory goes into one block; the separately made controller memory
// stays bound beside it.
bool Animator::PackMemory()
{
    UInt32 size = 0;
    // The old block is freed only after the copy has succeeded. On failure m_Memory still points
    // to it, and ClearBindings releases it.
    AvatarMemory* packed = CopyAvatarMemory(*m_Memory, *m_KinemoAllocator, size);
    if (packed == nullptr)
        return false;
    FreeKinemoBlock(m_Memory, *m_KinemoAllocator);
    m_Memory = packed;
    m_MemorySize = size;
    return true;
}

// Runs at the start of each Prepare and again after a stopped bind, so the members may hold a full
// binding, part of one or none. The lists of bound Transforms are not emptied here; BindSkeleton
// and Prepare do that.
void Animator::ClearBindings()
{
    // These two go first: they reach the clip memory through m_Workspace and the masks through
    // m_ControllerMemory, and both are released below.
    DestroyClipBindings();
    DestroyLayerSkeletonMasks();
    KinemoAllocator& allocator = *m_KinemoAllocator;
    FreeKinemoBlock(m_Memory, allocator);
    DestroyControllerMemory(m_ControllerMemory, allocator);
    FreeKinemoBlock(m_Input, allocator);
    DestroyAvatarOutput(m_Output, allocator);
    if (m_Workspace != nullptr)
    {
        // Reached through the avatar workspace, so it has to go before that one does.
        DestroyControllerWorkspace(m_Workspace->m_ControllerWorkspace, allocator);
        DestroyAvatarWorkspace(m_Workspace, allocator);
    }
    ClearRendererList();
    m_AvatarConstant = nullptr;
    m_Input = nullptr;
    m_Output = nullptr;
    m_Workspace = nullptr;
    m_Memory = nullptr;
    m_ControllerMemory = nullptr;
    m_MemorySize = 0;
    m_AvatarLink.Unlink();
    m_ControllerLink.Unlink();
}

// ------------------------------------------------------------ controller bindings

bool Animator::CreateControllerBindings()
{
    // The old tables and masks are released before the same members take new ones. The masks also
    // have to go before the controller memory that holds their pointers.
    DestroyClipBindings();
    DestroyLayerSkeletonMasks();
    KinemoAllocator& allocator = *m_KinemoAllocator;
    const ControllerConstant& controller = *m_ControllerConstant;
    m_ClipTable = CreateLayerClipTable(controller, allocator);
    m_ClipBindingTable = CreateLayerClipBindingTable(controller, allocator);
    DestroyControllerMemory(m_ControllerMemory, allocator);
    m_ControllerMemory = CreateControllerMemory(controller, *m_AvatarConstant, allocator);
    if (m_ClipTable == nullptr || m_ClipBindingTable == nullptr || m_ControllerMemory == nullptr)
        return false;
    // Layers beyond the smaller count are not bound: 3 in the constant and 2 in the memory give 2.
    // The loops that bind and release clips both run to this number.
    m_LayerCount = int(std::min(controller.m_LayerCount, m_ControllerMemory->m_HumanLayerCount));
    for (int l = 0; l < m_LayerCount; ++l)
    {
        const HumanLayerConstant& layer = *controller.m_HumanLayerArray[l];
        if (!layer.m_SkeletonMask.IsNull())
            m_ControllerMemory->m_LayerSkeletonMask[l].Set(
                CreateLayerSkeletonMask(m_AvatarConstant->m_Skeleton.Get(), *layer.m_SkeletonMask, allocator));
    }
    m_Memory->m_ControllerMemory.Set(m_ControllerMemory);
    return BindClips();
}

bool Animator::BindClips()
{
    const bool human = AvatarConstantHasHuman(*m_AvatarConstant);
    const ControllerConstant& controller = *m_ControllerConstant;
    m_LeafSlotsPerLayer = KinemoNewRecords<SInt32>(m_KinemoAllocator, std::max<UInt32>(controller.m_LayerCount, 1));
    if (m_LeafSlotsPerLayer == nullptr)
        return false;
    // Zeroed before any clip is bound, because DestroyClipBindings takes these counters as the
    // number of slots to release.
    for (UInt32 l = 0; l < controller.m_LayerCount; ++l)
        m_LeafSlotsPerLayer[l] = 0;
    AnimatorController& asset = *GetRuntimeAnimatorController();
    asset.RebuildClipLinks();
    const RuntimeAnimatorController::AnimationClips& clips = asset.GetAnimationClips();
    // The clip list is flat, ordered by layer, state and leaf, and cursor runs through it without
    // restarting. If layer 0 has two states with 2 and 1 leaves, it takes clips 0 to 2, and layer
    // 1 begins at clip 3 but again at slot 0. Leaves past the end of the list are not counted as
    // slots.
    size_t cursor = 0;
    for (int l = 0; l < m_LayerCount && cursor < clips.size(); ++l)
    {
        const HumanLayerConstant& layer = *controller.m_HumanLayerArray[l];
        const StateMachineConstant& machine = *controller.m_StateMachineArray[layer.m_StateMachineIndex];
        const UInt32 motionSet = layer.m_StateMachineMotionSetIndex;
        const bool additive = layer.m_LayerBlendingMode == kLayerBlendingModeAdditive;
        for (UInt32 s = 0; s < machine.m_StateConstantCount && cursor < clips.size(); ++s)
        {
            const StateConstant& state = *machine.m_StateConstantArray[s];
            // motionSet picks the layer's own leaves in each state, so layers that name the same
            // state machine can have different clips. A state without that set has no leaves and
            // uses up no clip.
            const UInt32 leaves = motionSet < state.m_MotionSetCount ? state.m_LeafInfoArray[motionSet].m_Count : 0;
            for (UInt32 p = 0; p < leaves && cursor < clips.size(); ++p, ++cursor)
            {
                // Counted before the slot is bound, so that a refused allocation is freed too.
                const UInt32 slot = UInt32(m_LeafSlotsPerLayer[l]++);
                if (!BindClip(CheckedPPtrCast<AnimationClip>(clips[cursor]), UInt32(l), slot, additive, human))
                    return false;
            }
        }
    }
    return true;
}

// Fills one leaf slot in three places: the workspace, the binding table and the clip table. It
// returns false only for a refused allocation. A null clip, or one without muscle data, leaves the
// slot empty and returns true, so the clips after it keep their places.
bool Animator::BindClip(AnimationClip* clip, UInt32 layer, UInt32 slot, bool additive, bool human)
{
    KinemoAllocator& allocator = *m_KinemoAllocator;
    // References to the slot's own pointers, so that when just one of the two records could be
    // made it is already stored where DestroyClipBindings looks for it.
    ClipMemory*& memory = m_Workspace->m_ControllerWorkspace->m_LayerClipMemory[layer][slot];
    ClipBindings*& bindings = m_ClipBindingTable->m_Layers[layer][slot];
    ClipTableEntry& entry = m_ClipTable->m_Layers[layer][slot];
    const ClipMuscleConstant* muscle = clip != nullptr ? clip->GetMuscleClip() : nullptr;
    entry = ClipTableEntry();
    memory = nullptr;
    bindings = nullptr;
    if (muscle != nullptr)
    {
        memory = CreateClipMemory(*muscle, allocator);
        bindings = CreateClipBindings(*muscle, additive, *m_AvatarConstant, allocator);
        if (memory == nullptr || bindings == nullptr)
            return false;
        entry.m_Clip = muscle;
        const bool drivesHuman = BindClipTransformCurves(*muscle, *m_AvatarConstant, *bindings);
        FlagCurveDrivenParameters(*muscle, m_ControllerConstant->m_Values.Get(), *m_ControllerMemory);
        if (additive)
            ComputeAdditiveReference(*m_AvatarConstant, *m_Workspace, *muscle, *memory, *bindings);
        if (human && drivesHuman && !clip->IsHumanClip())
            Warn(Format("Human Animator [%s], has a generic AnimationClip [%s],  with animation on human transforms, animation on those transforms will be discarded",
                        GetAnimatorName(), clip->GetName()).c_str());
    }
    if (!human && clip != nullptr && clip->IsHumanClip())
        Warn(Format("Generic Animator [%s] has a human AnimationClip [%s] that cannot be applied on non-human Animator",
                    GetAnimatorName(), clip->GetName()).c_str());
    return true;
}

// Goes by the counts in m_LeafSlotsPerLayer, not by the controller's leaf counts, so that after a
// stopped bind only the slots BindClip was called for are visited.
void Animator::DestroyClipBindings()
{
    KinemoAllocator& allocator = *m_KinemoAllocator;
    if (m_ClipBindingTable != nullptr && m_LeafSlotsPerLayer != nullptr)
    {
        ControllerWorkspace* workspace = m_Workspace != nullptr ? m_Workspace->m_ControllerWorkspace : nullptr;
        for (int l = 0; l < m_LayerCount; ++l)
            for (SInt32 slot = 0; slot < m_LeafSlotsPerLayer[l]; ++slot)
            {
                if (workspace != nullptr)
                {
                    DestroyClipMemory(workspace->m_LayerClipMemory[l][slot], allocator);
                    // The workspace stays in use when CreateControllerBindings is the caller, so
                    // its pointer must not keep naming the destroyed record.
                    workspace->m_LayerClipMemory[l][slot] = nullptr;
                }
                ::DestroyClipBindings(m_ClipBindingTable->m_Layers[l][slot], allocator);
            }
    }
    DestroyLayerClipTable(m_ClipTable, allocator);
    DestroyLayerClipBindingTable(m_ClipBindingTable, allocator);
    allocator.Deallocate(m_LeafSlotsPerLayer);
    m_ClipTable = nullptr;
    m_ClipBindingTable = nullptr;
    m_LeafSlotsPerLayer = nullptr;
}

void Animator::DestroyLayerSkeletonMasks()
{
    if (m_ControllerMemory == nullptr || m_ControllerMemory->m_LayerSkeletonMask.IsNull())
        return;
    const int layers = std::min(m_LayerCount, int(m_ControllerMemory->m_HumanLayerCount));
    for (int l = 0; l < layers; ++l)
    {
        DestroySkeletonMask(m_ControllerMemory->m_LayerSkeletonMask[l].Get(), *m_KinemoAllocator);
        // The controller memory outlives this call, so the pointer is cleared to keep a second
        // call from destroying the same mask again.
        m_ControllerMemory->m_LayerSkeletonMask[l].Set(nullptr);
    }
}

// Adds up the leaf slots of the layers before this one. Leaf counts of 3 and 2 give offsets 0, 3
// and 5 for layers 0, 1 and 2; a layer past the end gives the total.
int Animator::GetLayerLeafSlotOffset(int layer) const
{
    if (layer <= 0 || m_ControllerConstant == nullptr)
        return 0;
    int offset = 0;
    for (UInt32 l = 0; l < UInt32(layer) && l < m_ControllerConstant->m_LayerCount; ++l)
        offset += int(LayerLeafSlotCount(*m_ControllerConstant, l));
    return offset;
}

// ------------------------------------------------------------ human and root

bool Animator::IsHuman() const { return m_Memory != nullptr && m_AvatarConstant != nullptr && AvatarConstantHasHuman(*m_AvatarConstant); }

float Animator::GetHumanScale() const { return IsHuman() ? m_AvatarConstant->m_Human->m_Scale : 1.0f; }

// Writes only the parts named in mask and leaves the rest of m_AvatarX as it was; the scale is not
// taken from the Transform.
void Animator::SetAvatarRootFromTransform(int mask)
{
    Transform* own = GetOwnTransform();
    if (m_Memory == nullptr || own == nullptr)
        return;
    if (mask & Transform::kPositionChanged)
    {
        const Vector3f p = own->GetPosition();
        m_Memory->m_AvatarX.t = float4(p.x, p.y, p.z, 0.0f);
    }
    if (mask & Transform::kRotationChanged)
    {
        const Quaternionf q = own->GetRotation();
        m_Memory->m_AvatarX.q = float4(q.x, q.y, q.z, q.w);
    }
}

void Animator::OnTransformChanged(int mask)
{
    // A change that comes while unbound can be dropped, because Prepare reads position and
    // rotation itself once the bind is complete.
    if (IsBound())
        SetAvatarRootFromTransform(mask);
}

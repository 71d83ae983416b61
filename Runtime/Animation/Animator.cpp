// Animator: the stored form, the settings, the manager lists and the culling by Renderers.
#include "Runtime/Animation/Animator.h"
#include <algorithm>
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorManager.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/kinemo/NameHashing.h"

// Keeps an animator's stored settings, its place in the manager's lists and its visibility
// consistent with one another. Loading and the reference setters end in ReconcileManagerLists,
// which compares what the references and Behaviour call for with the list indices and then adds or
// removes the animator. Changing a reference also runs Prepare, while a message that a used asset
// changed drops the binding. For culling, UpdateVisibility gathers the Renderers below the
// animator and subscribes RendererEvent to them; from then on those events keep m_Renderers and
// m_Visible up to date.
IMPLEMENT_CLASS(Animator)
INSTANTIATE_TEMPLATE_TRANSFER(Animator)

Animator::Animator(MemLabelId label, ObjectCreationMode mode) : Super(label, mode), m_HeapAllocator(kMemAnimation) {}

// Behaviour unlists an animator before it is destroyed; one destroyed without that leaves no
// freed pointer in the lists either.
Animator::~Animator()
{
    RemoveFromManager();
    ClearBindings();
}

namespace
{
void OnAnimatorTransformChanged(void* receiver, int, MessageData& data)
{
    static_cast<Animator*>(receiver)->OnTransformChanged(data.GetInt());
}

// An asset the binding uses changed or goes away: the records built from it are dropped (main
// thread, between the frame update's batches); the next update binds again.
void OnAnimatorAssetModified(void* receiver, int, MessageData&) { static_cast<Animator*>(receiver)->ClearBindings(); }
}  // namespace

void Animator::InitializeClass()
{
    // The message's integer is the change mask: 1 for position, 2 for rotation, so 3 reports both.
    Vorna::GameObject::RegisterMessageHandler(CLASS_Animator, kTransformChanged, &OnAnimatorTransformChanged, kIntMessageParameter);
    Vorna::GameObject::RegisterMessageHandler(CLASS_Animator, kDidModifyAnimatorController, &OnAnimatorAssetModified, kNoMessageParameter);
    Vorna::GameObject::RegisterMessageHandler(CLASS_Animator, kDidModifyAvatar, &OnAnimatorAssetModified, kNoMessageParameter);
    Vorna::GameObject::RegisterMessageHandler(CLASS_Animator, kDidModifyMotion, &OnAnimatorAssetModified, kNoMessageParameter);
    CreateAnimatorManager();
    BuildCrc32Table();
}

void Animator::CleanupClass() { DestroyAnimatorManager(); }

template<class TransferFunction>
void Animator::Transfer(TransferFunction& transfer)
{
    // The base goes first and the fields follow in stored order; a data layout without field names
    // depends on this sequence, so reordering the calls would misread existing data.
    Super::Transfer(transfer);
    transfer.Transfer(m_Avatar, "m_Avatar");
    transfer.Transfer(m_Controller, "m_Controller");
    transfer.TransferWithTypeString(m_CullingMode, "m_CullingMode", "int");
    transfer.Transfer(m_ApplyRootMotion, "m_ApplyRootMotion");
    transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics");
}

void Animator::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    Vorna::GameObject* go = GetGameObjectPtr();
    if (go != nullptr && go->IsActive())
        Prepare();
    // Runs for inactive objects too, because loading can set or clear a reference without going
    // through the setters. A listed animator whose controller loads as null is taken off its list
    // here.
    ReconcileManagerLists();
}

void Animator::AddToManager()
{
    if (AnimatorManager* manager = GetAnimatorManagerPtr())
        manager->AddAnimator(*this);
}

void Animator::RemoveFromManager()
{
    // The manager is gone after CleanupClass, and an animator destroyed later still gets here
    // through its destructor, hence the null test.
    if (AnimatorManager* manager = GetAnimatorManagerPtr())
        manager->RemoveAnimator(*this);
}

// ------------------------------------------------------------ settings

Avatar* Animator::GetAvatar() const { return CheckedPPtrCast<Avatar>(m_Avatar); }

AnimatorController* Animator::GetRuntimeAnimatorController() const { return CheckedPPtrCast<AnimatorController>(m_Controller); }

// Tests the resolved objects rather than the stored IDs, so a reference whose object cannot be
// found counts as not set.
bool Animator::HasAvatarAndController() const { return GetAvatar() != nullptr && GetRuntimeAnimatorController() != nullptr; }

void Animator::SetAvatar(Avatar* avatar)
{
    // Compares IDs, with null as 0. A stored reference to a missing object still has a nonzero ID,
    // so passing null counts as a change and clears it.
    if (m_Avatar.GetInstanceID() == (avatar != nullptr ? avatar->GetInstanceID() : 0))
        return;
    m_Avatar = avatar;
    ReconcileManagerLists();
    Prepare();
}

void Animator::SetRuntimeAnimatorController(AnimatorController* controller)
{
    if (m_Controller.GetInstanceID() == (controller != nullptr ? controller->GetInstanceID() : 0))
        return;
    m_Controller = controller;
    ReconcileManagerLists();
    Prepare();
}

void Animator::SetAnimatePhysics(bool animatePhysics)
{
    if (animatePhysics == m_AnimatePhysics)
        return;
    // Leaves the current list before the flag flips and joins again afterwards, so the animator is
    // never listed under one value while the flag holds the other.
    RemoveFromManager();
    m_AnimatePhysics = animatePhysics;
    AddToManager();
}

void Animator::SetCullingMode(int mode)
{
    if (mode == m_CullingMode)
        return;
    m_CullingMode = mode;
    Vorna::GameObject* go = GetGameObjectPtr();
    if (go != nullptr && go->IsActive())
        UpdateVisibility();
}

void Animator::ReconcileManagerLists()
{
    // Acts only on a mismatch, so repeated calls neither add twice nor remove twice. Example:
    // enabled with an avatar but no controller gives false, and setting the controller turns it
    // true and adds the animator.
    const bool shouldBeListed = HasAvatarAndController() && IsAddedToManager();
    if (shouldBeListed && !IsInManagerList())
        AddToManager();
    else if (!shouldBeListed && IsInManagerList())
        RemoveFromManager();
}

// ------------------------------------------------------------ culling

void Animator::UpdateVisibility()
{
    // Unsubscribing first keeps a repeated call from registering the same Renderer twice.
    ClearRendererList();
    if (m_CullingMode != kCullBasedOnRenderers)
    {
        m_Visible = true;
        return;
    }
    Vorna::GameObject* go = GetGameObjectPtr();
    if (Transform* root = go != nullptr ? go->QueryComponentExactType<Transform>() : nullptr)
        CollectRenderers(*root);
    // With no game object, Transform or Renderer the list is empty and the result is false. The
    // field is written directly, so AppearanceUpdate does not run from here.
    m_Visible = AnyRendererVisible();
}

void Animator::ClearRendererList()
{
    // Dereferences every entry, which relies on RendererEvent having dropped those that were going
    // away.
    for (Renderer* renderer : m_Renderers)
        renderer->RemoveEvent(&Animator::RendererEvent, this);
    m_Renderers.clear();
}

// Depth first in child order, with an explicit stack so that a deep hierarchy from a file cannot
// exhaust the call stack.
void Animator::CollectRenderers(Transform& root)
{
    dynamic_array<Transform*> pending(kMemAnimationTemp);
    pending.push_back(&root);
    while (!pending.empty())
    {
        Transform& transform = *pending.back();
        pending.pop_back();
        if (Vorna::GameObject* go = transform.GetGameObjectPtr())
            if (Renderer* renderer = static_cast<Renderer*>(go->QueryComponentImplementation(CLASS_Renderer)))
            {
                m_Renderers.push_back(renderer);
                renderer->AddEvent(&Animator::RendererEvent, this);
            }
        // Pushed last to first because the stack pops from the end: children A, B, C go in as C,
        // B, A, and A with its whole subtree is visited before B.
        for (int i = transform.GetChildrenCount() - 1; i >= 0; --i)
            pending.push_back(&transform.GetChild(i));
    }
}

bool Animator::AnyRendererVisible() const
{
    return std::any_of(m_Renderers.begin(), m_Renderers.end(), [](const Renderer* r) { return r->IsVisibleInScene(); });
}

void Animator::SetVisible(bool visible)
{
    // Taken before m_Visible is overwritten, so AppearanceUpdate runs only on a change from hidden
    // to visible, not on each further Renderer that appears.
    const bool becameVisible = visible && !m_Visible;
    m_Visible = visible;
    if (becameVisible && IsWorldPlaying())
        AppearanceUpdate();
}

void Animator::RendererEvent(void* userData, void* sender, int eventCode)
{
    // userData is the animator passed to AddEvent. One Renderer turning invisible does not hide
    // it: with two visible and one lost, AnyRendererVisible still returns true.
    Animator& self = *static_cast<Animator*>(userData);
    if (eventCode == kRendererBecameVisible)
        self.SetVisible(true);
    else if (eventCode == kRendererBecameInvisible)
        self.SetVisible(self.AnyRendererVisible());
    else if (eventCode == kRendererGoingAway)
    {
        RendererList& list = self.m_Renderers;
        // The sender arrives as an untyped pointer, so each entry is converted to its Object base
        // before comparing addresses. The last entry then fills the gap, which is fine because
        // list order has no effect on visibility.
        auto found = std::find_if(list.begin(), list.end(),
                                  [sender](Renderer* r) { return static_cast<void*>(static_cast<Object*>(r)) == sender; });
        if (found != list.end())
        {
            *found = list.back();
            list.pop_back();
        }
        // Asked only after the removal, so the departing Renderer no longer counts; if it was the
        // last one, the animator becomes invisible.
        self.SetVisible(self.AnyRendererVisible());
    }
}

#pragma once
// Animator (class 95): the component that plays a runtime animator controller on its game object
// through an avatar. It stores which Avatar and controller it uses and its switches, is listed in
// the AnimatorManager's frame or fixed list while it is enabled, active and has both references,
// and with culling mode 1 tracks whether some Renderer below it is visible through the Renderers'
// events. Main thread only; loading touches only the stored fields.
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/dynamic_array.h"

class Avatar;
class Renderer;
class AnimatorController;
class Transform;

class Animator : public Behaviour
{
    REGISTER_DERIVED_CLASS(Animator, Behaviour)
public:
    enum CullingMode { kCullAlwaysAnimate = 0, kCullBasedOnRenderers = 1 };
    enum RendererEventCode { kRendererBecameVisible = 0, kRendererBecameInvisible = 1, kRendererGoingAway = 2 };
    typedef dynamic_array<Renderer*> RendererList;

    Animator(MemLabelId label, ObjectCreationMode mode);
    ~Animator() override;
    // Makes the AnimatorManager; the clean-up frees it.
    static void InitializeClass();
    static void CleanupClass();

    // The Behaviour base, "m_Avatar", "m_Controller", "m_CullingMode" (int), "m_ApplyRootMotion"
    // and "m_AnimatePhysics" (bools, no alignment after them).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // ------------------------------------------------------------ settings
    Avatar* GetAvatar() const;
    // The same object does nothing; otherwise stored (null allowed) and the lists reconciled.
    void SetAvatar(Avatar* avatar);
    AnimatorController* GetRuntimeAnimatorController() const;
    void SetRuntimeAnimatorController(AnimatorController* controller);
    bool HasAvatarAndController() const;
    bool GetApplyRootMotion() const { return m_ApplyRootMotion; }
    void SetApplyRootMotion(bool apply) { m_ApplyRootMotion = apply; }
    bool GetAnimatePhysics() const { return m_AnimatePhysics; }
    // A change moves the animator to the other list (through the manager's removal and addition).
    void SetAnimatePhysics(bool animatePhysics);
    int GetCullingMode() const { return m_CullingMode; }
    // A change is stored; on an active game object the visibility is taken again.
    void SetCullingMode(int mode);
    float GetSpeed() const { return m_Speed; }
    void SetSpeed(float speed) { m_Speed = speed; }
    bool GetLogWarnings() const { return m_LogWarnings; }
    void SetLogWarnings(bool logWarnings) { m_LogWarnings = logWarnings; }

    // ------------------------------------------------------------ manager lists
    bool IsInManagerList() const { return m_FrameListIndex != -1 || m_FixedListIndex != -1; }
    int GetFrameListIndex() const { return m_FrameListIndex; }
    int GetFixedListIndex() const { return m_FixedListIndex; }
    void SetFrameListIndex(int index) { m_FrameListIndex = index; }
    void SetFixedListIndex(int index) { m_FixedListIndex = index; }

    // ------------------------------------------------------------ binding
    // Pairs the avatar skeleton's nodes with the Transforms below the animator: entry 0 is the
    // own Transform with node 0, then each node whose path's Transform is found. False, with the
    // lists empty, when the avatar has no valid constant or a node has no path.
    bool BindSkeleton();
    // The Transform is one of the bound ones (the own Transform included once bound).
    bool IsControlled(const Transform& transform) const;
    const dynamic_array<int>& GetBoundTransforms() const { return m_BoundTransforms; }
    const dynamic_array<int>& GetBoundNodes() const { return m_BoundNodes; }

    // ------------------------------------------------------------ culling
    bool IsVisible() const { return m_Visible; }
    const RendererList& GetRenderers() const { return m_Renderers; }
    // Drops the tracked Renderers; mode 1 collects those below the animator again and takes
    // their visibility, every other mode is visible.
    void UpdateVisibility();

private:
    // Listed exactly when both references are set and Behaviour has added the animator.
    void ReconcileManagerLists();
    void ClearRendererList();
    void CollectRenderers(Transform& root);
    bool AnyRendererVisible() const;
    void SetVisible(bool visible);
    static void RendererEvent(void* userData, void* sender, int eventCode);

    int m_FrameListIndex = -1;
    int m_FixedListIndex = -1;
    bool m_Visible = false;
    int m_CullingMode = kCullBasedOnRenderers;
    PPtr<Avatar> m_Avatar;
    PPtr<AnimatorController> m_Controller;
    bool m_ApplyRootMotion = true;
    bool m_AnimatePhysics = false;
    float m_Speed = 1.0f;
    bool m_LogWarnings = true;
    dynamic_array<int> m_BoundTransforms;
    dynamic_array<int> m_BoundNodes;
    RendererList m_Renderers;
};

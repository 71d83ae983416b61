#pragma once
// RuntimeAnimatorController (class 93): the asset an Animator plays. It keeps its compiled
// ControllerConstant in a block arena of its own (first block sized from the stored byte size),
// the names of the constant's IDs (m_TOS) and the clip of every blend-tree leaf, in leaf order:
// layer by layer, the states of the layer's machine in order, each state's leaves of the layer's
// motion set in order (a state's m_IndexOffset is its first leaf's position in its layer's run).
// It relays its clips' change messages to the objects that use it. Main thread, except that a
// loading thread may run its transfer.
#include <map>
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectUserLinks.h"
#include "Runtime/kinemo/BlockChainArena.h"
#include "Runtime/kinemo/ControllerConstant.h"

class AnimationClip;

class RuntimeAnimatorController : public NamedObject
{
    REGISTER_DERIVED_CLASS(RuntimeAnimatorController, NamedObject)
public:
    typedef std::map<UInt32, EngineString, std::less<UInt32>, stl_allocator<std::pair<const UInt32, EngineString>, kMemAnimationId> > TOSMap;
    typedef std::vector<PPtr<AnimationClip>, stl_allocator<PPtr<AnimationClip>, kMemAnimationId> > AnimationClips;
    enum { kControllerArenaCapacity = 4096 };

    RuntimeAnimatorController(MemLabelId label, ObjectCreationMode mode);
    // kDidModifyAnimatorController to the users, then the users and clip links unlinked, the
    // tables freed and the arena's blocks freed.
    ~RuntimeAnimatorController() override;

    // Rebuilds the clip links and tells the users (offset pointers resolve on use: nothing to refresh).
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // The name stored under the ID, "" when there is none.
    EngineString StringFromID(UInt32 id) const;
    // One link per entry of m_AnimationClips that names a clip (duplicates linked again); null
    // and unloadable entries get none, an entry naming an object of another class becomes none.
    void RebuildClipLinks();
    // kDidModifyAnimatorController to every user, last link first.
    void NotifyObjectUsers();

    const AnimationClips& GetAnimationClips() const { return m_AnimationClips; }
    AnimationClips& GetAnimationClips() { return m_AnimationClips; }
    TOSMap& GetTOS() { return m_TOS; }
    const TOSMap& GetTOS() const { return m_TOS; }
    UInt32 GetControllerSize() const { return m_ControllerSize; }
    void SetControllerSize(UInt32 size) { m_ControllerSize = size; }
    // The constant (null before the first read or write and after a damaged read).
    ControllerConstant* GetConstant() const { return m_Controller; }
    // Creates an empty constant in the arena when there is none (null on failure).
    ControllerConstant* GetOrCreateConstant();
    // Drops the constant and frees the arena's blocks; the stored size becomes 0.
    void ClearConstant();
    KinemoBlockArenaAdapter& GetArena() { return m_Arena; }
    ObjectUserLinks& GetUserList() { return m_UserList; }
    ObjectUserLinks& GetClipLinks() { return m_ClipLinks; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // Registers the relay of kDidModifyMotion (for this class and those derived from it).
    static void InitializeClass();

private:
    template<class TransferFunction>
    void TransferConstant(TransferFunction& transfer);
    void DropDamagedConstant(const char* why);

    KinemoBlockArenaAdapter m_Arena;
    AnimationClips m_AnimationClips;
    ControllerConstant* m_Controller = nullptr;
    UInt32 m_ControllerSize = 0;
    TOSMap m_TOS;
    ObjectUserLinks m_ClipLinks;
    ObjectUserLinks m_UserList;
};

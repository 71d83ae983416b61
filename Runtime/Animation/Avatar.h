#pragma once
// Avatar (class 90): one character rig for the Kinemo runtime. It keeps its AvatarConstant in a
// block arena of its own (first block sized from the stored byte size), the transform path of
// every skeleton node ID (m_TOS), and tells its users (animators) with kDidModifyAvatar when it
// is loaded or destroyed. Scripts may change a few humanoid parameters and muscle limits of the
// shared constant. Main thread, except that a loading thread may run its transfer.
#include <map>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectUserLinks.h"
#include "Runtime/kinemo/AvatarConstant.h"
#include "Runtime/kinemo/BlockChainArena.h"

class Avatar : public NamedObject
{
    REGISTER_DERIVED_CLASS(Avatar, NamedObject)
public:
    typedef std::map<UInt32, EngineString, std::less<UInt32>, stl_allocator<std::pair<const UInt32, EngineString>, kMemAnimationId> > TOSMap;
    enum { kAvatarArenaCapacity = 4096 };
    // Humanoid tuning values of SetParameter.
    enum
    {
        kArmTwist = 0,
        kForeArmTwist,
        kUpperLegTwist,
        kLegTwist,
        kArmStretch,
        kLegStretch,
        kFeetSpacing
    };

    Avatar(MemLabelId label, ObjectCreationMode mode);
    // kDidModifyAvatar to the users, then the users unlinked, the table freed and the arena's
    // blocks freed.
    ~Avatar() override;

    // Tells the users (kDidModifyAvatar, last link first).
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // A constant is present, with a skeleton of at least one node.
    bool IsValid() const;
    // Valid, with a human whose own skeleton has at least one node.
    bool IsHuman() const;
    // The constant when valid, else null.
    const AvatarConstant* GetAvatarConstant() const { return IsValid() ? m_Avatar : nullptr; }
    // The node of the human skeleton that human bone 0..53 (24..38 left, 39..53 right fingers)
    // designates; -1 when not human, unmapped or outside.
    int GetHumanSkeletonNodeIndex(int humanBoneId) const;
    // Parameter 0..6 (the enumeration above) of the human, stored as given; others change nothing.
    void SetParameter(int parameter, float value);
    // The limit of the axis that muscle 0..91 drives, from degrees; nothing when the muscle's
    // bone, node or axes is missing.
    void SetMuscleMinMax(int muscleId, float minDegrees, float maxDegrees);

    const TOSMap& GetTOS() const { return m_TOS; }
    TOSMap& GetTOS() { return m_TOS; }
    UInt32 GetAvatarSize() const { return m_AvatarSize; }
    void SetAvatarSize(UInt32 size) { m_AvatarSize = size; }
    // The constant as held (null before the first read and after a damaged read), valid or not.
    AvatarConstant* GetConstant() const { return m_Avatar; }
    // Creates an empty constant in the arena when there is none (null on failure).
    AvatarConstant* GetOrCreateConstant();
    // Drops the constant and frees the arena's blocks; the stored size becomes 0.
    void ClearConstant();
    KinemoBlockArenaAdapter& GetArena() { return m_Arena; }
    ObjectUserLinks& GetUserList() { return m_UserList; }
    void NotifyObjectUsers();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    template<class TransferFunction>
    void TransferConstant(TransferFunction& transfer);
    void DropDamagedConstant(const char* why);
    Human* GetHuman() const;

    KinemoBlockArenaAdapter m_Arena;
    AvatarConstant* m_Avatar = nullptr;
    TOSMap m_TOS;
    UInt32 m_AvatarSize = 0;
    ObjectUserLinks m_UserList;
};

// The path stored under id, "" when there is none.
EngineString FindTOSPath(const Avatar::TOSMap& tos, UInt32 id);
// Registers the avatar class in place of its placeholder.
void RegisterAvatarClass();

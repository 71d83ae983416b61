// The avatar asset: its constant in the avatar's arena (reserved from the stored size, checked
// after each read), the node path table, the humanoid queries and script-side tuning.
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/kinemo/HumanMuscleSpace.h"

IMPLEMENT_CLASS(Avatar)
INSTANTIATE_TEMPLATE_TRANSFER(Avatar)

namespace
{
// The most arena bytes one stored byte of an avatar constant becomes: an empty array stores its
// 4-byte count and takes an 8-byte offset pointer beside a 4-byte count, and 16-byte records
// gain alignment padding.
const size_t kAvatarArenaBytesPerStoredByte = 8;
// Degrees to radians: the single-precision value of pi / 180, held as a double.
const double kAvatarDegreesToRadians = 0.01745329238474369;
}  // namespace

Avatar::Avatar(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode), m_Arena(kAvatarArenaCapacity), m_UserList(this)
{
}

Avatar::~Avatar()
{
    // Users hear of the change while still linked, so they can drop their binding.
    NotifyObjectUsers();
    m_UserList.Clear();
    TOSMap().swap(m_TOS);
    m_Avatar = nullptr;
    m_Arena.FreeAll();
}

void Avatar::NotifyObjectUsers() { m_UserList.SendMessage(kDidModifyAvatar); }

void Avatar::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    NotifyObjectUsers();
}

bool Avatar::IsValid() const
{
    return m_Avatar != nullptr && !m_Avatar->m_Skeleton.IsNull() && m_Avatar->m_Skeleton->m_Count > 0;
}

Human* Avatar::GetHuman() const
{
    return IsValid() ? m_Avatar->m_Human.Get() : nullptr;
}

bool Avatar::IsHuman() const
{
    const Human* human = GetHuman();
    return human != nullptr && !human->m_Skeleton.IsNull() && human->m_Skeleton->m_Count > 0;
}

int Avatar::GetHumanSkeletonNodeIndex(int humanBoneId) const
{
    if (!IsHuman())
        return -1;
    const Human& human = *GetHuman();
    if (humanBoneId >= 0 && humanBoneId < kHumanBodyBoneCount)
        return human.m_HumanBoneIndex[humanBoneId];
    if (humanBoneId >= kHumanLeftHandFirstBone && humanBoneId < kHumanRightHandFirstBone)
        return human.m_LeftHand.IsNull() ? -1 : human.m_LeftHand->m_HandBoneIndex[humanBoneId - kHumanLeftHandFirstBone];
    if (humanBoneId >= kHumanRightHandFirstBone && humanBoneId < kHumanFlatBoneCount)
        return human.m_RightHand.IsNull() ? -1 : human.m_RightHand->m_HandBoneIndex[humanBoneId - kHumanRightHandFirstBone];
    return -1;
}

void Avatar::SetParameter(int parameter, float value)
{
    Human* human = GetHuman();
    if (human == nullptr)
        return;
    float* const targets[] = {&human->m_ArmTwist,   &human->m_ForeArmTwist, &human->m_UpperLegTwist, &human->m_LegTwist,
                              &human->m_ArmStretch, &human->m_LegStretch,   &human->m_FeetSpacing};
    if (parameter >= kArmTwist && parameter <= kFeetSpacing)
        *targets[parameter] = value;
}

void Avatar::SetMuscleMinMax(int muscleId, float minDegrees, float maxDegrees)
{
    const int bone = HumanBoneFromMuscle(muscleId);
    const int node = bone < 0 ? -1 : GetHumanSkeletonNodeIndex(bone);
    if (node < 0)
        return;
    Skeleton& skeleton = *GetHuman()->m_Skeleton;
    if (UInt32(node) >= skeleton.m_Count)
        return;
    const int axesId = skeleton.m_Node[node].m_AxesId;
    if (axesId < 0 || UInt32(axesId) >= skeleton.m_AxesCount)
        return;
    Limit& limit = skeleton.m_AxesArray[axesId].m_Limit;
    float4 lo = limit.m_Min, hi = limit.m_Max;
    const float newMin = float(double(minDegrees) * kAvatarDegreesToRadians);
    const float newMax = float(double(maxDegrees) * kAvatarDegreesToRadians);
    for (int axis = 0; axis < 3; ++axis)
        if (MuscleFromBoneDoF(bone, axis) == muscleId)
        {
            (&lo.x)[axis] = newMin;
            (&hi.x)[axis] = newMax;
            break;
        }
    limit.m_Min = lo;
    limit.m_Max = hi;
}

AvatarConstant* Avatar::GetOrCreateConstant()
{
    if (m_Avatar == nullptr)
    {
        const bool pushed = PushAllocationRoot(this, false);
        m_Avatar = KinemoNewRecords<AvatarConstant>(&m_Arena, 1);
        if (pushed)
            PopAllocationRoot();
    }
    return m_Avatar;
}

void Avatar::ClearConstant()
{
    m_Avatar = nullptr;
    m_Arena.FreeAll();
    m_AvatarSize = 0;
}

void Avatar::DropDamagedConstant(const char* why)
{
    ErrorStringObject(Format("Avatar %s has a damaged avatar constant (%s); it is not used.", GetName(), why), GetInstanceID());
    // The stored size described the damaged blob: a later write starts from an empty constant.
    ClearConstant();
}

template<class TransferFunction>
void Avatar::TransferConstant(TransferFunction& transfer)
{
    void* const previousUserData = transfer.GetUserData();
    if (m_Avatar == nullptr)
        m_Arena.Reserve(KinemoReserveSizeHint(transfer, m_AvatarSize, kAvatarArenaBytesPerStoredByte));
    transfer.SetUserData(static_cast<KinemoAllocator*>(&m_Arena));
    if constexpr (KinemoIsProxy<TransferFunction>() || KinemoIsRemap<TransferFunction>())
    {
        AvatarConstant temporary;
        transfer.Transfer(temporary, "m_Avatar");
    }
    else if (GetOrCreateConstant() == nullptr)
    {
        // Nothing to read the constant into: the read fails and the avatar stays without one.
        if constexpr (KinemoIsStreamRead<TransferFunction>() || KinemoIsSafeRead<TransferFunction>())
            KinemoFailRead(transfer);
    }
    else
    {
        transfer.Transfer(*m_Avatar, "m_Avatar");
        if constexpr (KinemoIsStreamRead<TransferFunction>() || KinemoIsSafeRead<TransferFunction>())
        {
            const char* why = nullptr;
            if (transfer.GetCachedReader().IsOutOfBounds())
                DropDamagedConstant("its data is cut off");
            else if (!IsValidAvatarConstant(*m_Avatar, &why))
                DropDamagedConstant(why);
        }
    }
    transfer.SetUserData(previousUserData);
}

template<class TransferFunction>
void Avatar::Transfer(TransferFunction& transfer)
{
    const bool pushed = PushAllocationRoot(this, false);
    Super::Transfer(transfer);
    transfer.Transfer(m_AvatarSize, "m_AvatarSize");
    TransferConstant(transfer);
    transfer.Transfer(m_TOS, "m_TOS");
    if (pushed)
        PopAllocationRoot();
}

EngineString FindTOSPath(const Avatar::TOSMap& tos, UInt32 id)
{
    Avatar::TOSMap::const_iterator found = tos.find(id);
    return found != tos.end() ? found->second : EngineString();
}

void RegisterAvatarClass() { SetClassRegistrationWithTransferSlots<Avatar>(); }

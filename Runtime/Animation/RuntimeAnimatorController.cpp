// The runtime animator controller: its constant in the controller's arena (reserved from the
// stored size, checked after each read), the ID names, the clip links and the relay of clip
// changes to the users.
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(RuntimeAnimatorController)
INSTANTIATE_TEMPLATE_TRANSFER(RuntimeAnimatorController)

namespace
{
// The most arena bytes one stored byte of a controller constant becomes: a blend tree stores 8
// bytes (two counts) and takes an offset-pointer element, its record and its parameters' record
// (about 50 bytes with alignment).
const size_t kControllerArenaBytesPerStoredByte = 8;

void RuntimeAnimatorControllerOnDidModifyMotion(void* receiver, int, MessageData&)
{
    static_cast<RuntimeAnimatorController*>(static_cast<Object*>(receiver))->NotifyObjectUsers();
}
}  // namespace

RuntimeAnimatorController::RuntimeAnimatorController(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Arena(kControllerArenaCapacity), m_ClipLinks(this), m_UserList(this)
{
}

RuntimeAnimatorController::~RuntimeAnimatorController()
{
    // Users hear of the change while still linked, so they can drop their binding.
    NotifyObjectUsers();
    m_UserList.Clear();
    m_ClipLinks.Clear();
    TOSMap().swap(m_TOS);
    AnimationClips().swap(m_AnimationClips);
    m_Controller = nullptr;
    m_Arena.FreeAll();
}

void RuntimeAnimatorController::InitializeClass()
{
    Vorna::GameObject::RegisterMessageHandler(CLASS_RuntimeAnimatorController, kDidModifyMotion,
                                              &RuntimeAnimatorControllerOnDidModifyMotion, kNoMessageParameter);
}

void RuntimeAnimatorController::NotifyObjectUsers() { m_UserList.SendMessage(kDidModifyAnimatorController); }

void RuntimeAnimatorController::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (m_Controller != nullptr)
        RebuildClipLinks();
    NotifyObjectUsers();
}

EngineString RuntimeAnimatorController::StringFromID(UInt32 id) const
{
    TOSMap::const_iterator found = m_TOS.find(id);
    return found != m_TOS.end() ? found->second : EngineString();
}

void RuntimeAnimatorController::RebuildClipLinks()
{
    m_ClipLinks.Clear();
    m_ClipLinks.Reserve(int(m_AnimationClips.size()));
    for (PPtr<AnimationClip>& entry : m_AnimationClips)
    {
        const int id = entry.GetInstanceID();
        if (id == 0 || !IsObjectAvailable(id))
            continue;
        AnimationClip* clip = entry;
        if (clip == nullptr)
        {
            // A damaged or moved reference to another class: none, in place, so later leaves keep
            // their positions.
            entry = PPtr<AnimationClip>();
            continue;
        }
        clip->GetUserList().AddUser(m_ClipLinks);
    }
}

ControllerConstant* RuntimeAnimatorController::GetOrCreateConstant()
{
    if (m_Controller == nullptr)
    {
        const bool pushed = PushAllocationRoot(this, false);
        m_Controller = KinemoNewRecords<ControllerConstant>(&m_Arena, 1);
        if (pushed)
            PopAllocationRoot();
    }
    return m_Controller;
}

void RuntimeAnimatorController::ClearConstant()
{
    m_Controller = nullptr;
    m_Arena.FreeAll();
    m_ControllerSize = 0;
}

void RuntimeAnimatorController::DropDamagedConstant(const char* why)
{
    ErrorStringObject(Format("Animator Controller %s has a damaged controller constant (%s); it is not used.", GetName(), why),
                      GetInstanceID());
    // The stored size described the damaged blob: a later write starts from an empty constant.
    ClearConstant();
}

template<class TransferFunction>
void RuntimeAnimatorController::TransferConstant(TransferFunction& transfer)
{
    void* const previousUserData = transfer.GetUserData();
    if (m_Controller == nullptr)
        m_Arena.Reserve(KinemoReserveSizeHint(transfer, m_ControllerSize, kControllerArenaBytesPerStoredByte));
    transfer.SetUserData(static_cast<KinemoAllocator*>(&m_Arena));
    if constexpr (KinemoIsProxy<TransferFunction>() || KinemoIsRemap<TransferFunction>())
    {
        ControllerConstant temporary;
        transfer.Transfer(temporary, "m_Controller");
    }
    else if (GetOrCreateConstant() == nullptr)
    {
        // Nothing to read the constant into: the read fails.
        if constexpr (KinemoIsStreamRead<TransferFunction>() || KinemoIsSafeRead<TransferFunction>())
            KinemoFailRead(transfer);
    }
    else
    {
        transfer.Transfer(*m_Controller, "m_Controller");
        if constexpr (KinemoIsStreamRead<TransferFunction>() || KinemoIsSafeRead<TransferFunction>())
        {
            const char* why = nullptr;
            if (transfer.GetCachedReader().IsOutOfBounds())
                DropDamagedConstant("its data is cut off");
            else if (!IsValidControllerConstant(*m_Controller, &why))
                DropDamagedConstant(why);
        }
    }
    transfer.SetUserData(previousUserData);
}

template<class TransferFunction>
void RuntimeAnimatorController::Transfer(TransferFunction& transfer)
{
    const bool pushed = PushAllocationRoot(this, false);
    Super::Transfer(transfer);
    transfer.Transfer(m_ControllerSize, "m_ControllerSize");
    TransferConstant(transfer);
    transfer.Transfer(m_TOS, "m_TOS");
    transfer.Transfer(m_AnimationClips, "m_AnimationClips");
    if (pushed)
        PopAllocationRoot();
}

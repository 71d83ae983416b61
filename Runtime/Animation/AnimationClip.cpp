// The animation clip: editing of curves and events, the cached range, the muscle constant in the
// clip's arena, lifecycle, and the version-3 transfer with compressed rotation curves.
#include "Runtime/Animation/AnimationClip.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Animation/CurveUtility.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Filters/Mesh/CompressedAnimationCurve.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

IMPLEMENT_CLASS(AnimationClip)
INSTANTIATE_TEMPLATE_TRANSFER(AnimationClip)

namespace
{
// One callback serves all clips. It gets the changed clip and its state list, or null in place of
// the clip when the clip is being destroyed.
AnimationClip::ClipModifiedCallback* s_ClipModifiedCallback = nullptr;

// Transfer flags of the clip's fields: 16 on m_Compressed, 1 (hidden) on the curve and event lists.
const int kAnimationClipCompressedFlags = 16;
const int kAnimationClipListFlags = kMetaHidden;

// Serves both as the mark for a range not yet computed and as the start value for widening: the
// minimum of infinity and a real time is that time, so the first range met replaces both ends.
const std::pair<float, float> kAnimationClipRangeInvalid(std::numeric_limits<float>::infinity(),
                                                        -std::numeric_limits<float>::infinity());

template<class T>
void AnimationClipWidenRange(std::pair<float, float>& range, const KeyframeCurve<T>& curve)
{
    const std::pair<float, float> r = curve.GetRange();
    range.first = std::min(range.first, r.first);
    range.second = std::max(range.second, r.second);
}

// The component a transform property's last character names (x 0, y 1, z 2, w 3 for rotations), or -1.
int AnimationClipPropertyComponent(const EngineString& property, bool rotation)
{
    // "m_LocalPosition.y" gives 1 and "localRotation.w" gives 3, while "localScale.w" gives -1. A
    // name without a component, such as "m_LocalRotation", ends in another letter and gives -1
    // too.
    if (property.empty())
        return -1;
    switch (property[property.size() - 1])
    {
    case 'x': return 0;
    case 'y': return 1;
    case 'z': return 2;
    case 'w': return rotation ? 3 : -1;
    default: return -1;
    }
}

// The rotation, position or scale branch of SetCurve.
template<class Record, class Curves>
void AnimationClipSetTransformCurve(Curves& curves, const EngineString& path, const EngineString& property,
                                    const AnimationCurve* curve, bool rotation, const char* fullName,
                                    const char* shortName, const char* kindText, bool& modified)
{
    // A list holds one record per path, and the components of one property share it. Setting x, y
    // and z of a position therefore takes three calls that fill the same curve.
    typename Curves::iterator found = curves.begin();
    while (found != curves.end() && found->path != path)
        ++found;
    if (curve == nullptr)
    {
        // Removal works on the whole property only: "m_LocalPosition" drops the record, while
        // "m_LocalPosition.x" is refused, because the components share keys and one cannot be
        // taken out alone.
        if (property != fullName && property != shortName)
        {
            ErrorString(Format("Can't remove individual %s curve %s you must remove the entire animation curve with %s.",
                               kindText, property.c_str(), fullName));
            return;
        }
        // Nothing is stored for this path, so the modified flag stays false and SetCurve sends no
        // notice.
        if (found == curves.end())
            return;
        curves.erase(found);
        modified = true;
        return;
    }
    if (found == curves.end())
    {
        curves.push_back(Record());
        // The iterator is taken again because push_back may move the list and leave the old one
        // invalid.
        found = curves.end() - 1;
        found->path = path;
    }
    const int component = AnimationClipPropertyComponent(property, rotation);
    if (component < 0)
        ErrorString(Format("Can't assign curve because %s is not a valid Transform property.", property.c_str()));
    else
        SetCurveComponent(*curve, component, found->curve);
    modified = true;
}

template<class Container>
void AnimationClipFitCapacity(Container& list)
{
    // Gives back spare memory left by reading. The list may move, so pointers into its records do
    // not survive this call.
    if (list.capacity() != list.size())
        list.shrink_to_fit();
}
}  // namespace

void AnimationClip::SetClipModifiedCallback(ClipModifiedCallback* callback) { s_ClipModifiedCallback = callback; }

AnimationClip::AnimationClip(MemLabelId label, ObjectCreationMode mode)
    : Motion(label, mode), m_MuscleArena(kMuscleArenaCapacity),
      m_Bounds(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f))
{
}

AnimationClip::~AnimationClip()
{
    // Lets the owner of the callback deal with the states while the state list still exists.
    if (s_ClipModifiedCallback != nullptr)
        s_ClipModifiedCallback(nullptr, m_StateList);
    // Cleared before the notice and the freeing, so a user that asks for the muscle clip during
    // the notice gets null. The constant lives in the arena and needs no delete of its own.
    m_MuscleClip = nullptr;
    NotifyObjectUsers(kDidModifyMotion);
    m_MuscleArena.FreeAll();
}

void AnimationClip::InitializeClass()
{
    // Lets data that stores the field as m_UseCompression be read into m_Compressed.
    SafeBinaryRead::RegisterFieldNameConversion("AnimationClip", "m_UseCompression", "m_Compressed");
}

void AnimationClip::InvalidateRangeAndCallBack()
{
    // The range is reset before the callback, so a callback that asks for GetRange gets one
    // computed from the new curves.
    m_CachedRange = kAnimationClipRangeInvalid;
    if (s_ClipModifiedCallback != nullptr)
        s_ClipModifiedCallback(this, m_StateList);
}

void AnimationClip::NotifyModified()
{
    NotifyObjectUsers(kDidModifyMotion);
    InvalidateRangeAndCallBack();
}

void AnimationClip::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // A script reference that names an object of another class (a damaged or moved reference)
    // reads as none; a reference whose object is missing stays as stored.
    for (FloatCurve& curve : m_FloatCurves)
    {
        // An empty reference is skipped, which saves a lookup for each curve that animates no
        // script.
        if (curve.script.IsNull())
            continue;
        Object* target = PPtrToObject(curve.script.GetInstanceID());
        if (target != nullptr && !target->IsDerivedFrom(CLASS_MonoScript))
            curve.script = PPtr<MonoScript>();
    }
    // Transfer leaves the cached range alone, so a clip read again over old contents would keep
    // its former range without this call.
    NotifyModified();
}

// Adds, replaces or, with a null curve, removes a curve. Transform properties go to the three
// vector and quaternion lists, component by component; all other properties go to the float list,
// one record each.
void AnimationClip::SetCurve(const EngineString& path, int classID, PPtr<MonoScript> script, const EngineString& property,
                             const AnimationCurve* curve)
{
    if (classID == -1)
    {
        ErrorString("Can't assign curve because the type does not inherit from Component.");
        return;
    }
    bool modified = false;
    const char* name = property.c_str();
    // The prefix test lets "m_LocalRotation.x" and "localRotation.x" reach the same list. The
    // whole name is passed on, since its last letter picks the component.
    if (classID == CLASS_Transform && (BeginsWith(name, "m_LocalRotation") || BeginsWith(name, "localRotation")))
        AnimationClipSetTransformCurve<QuaternionCurve>(m_RotationCurves, path, property, curve, true, "m_LocalRotation",
                                                        "localRotation", "animation rotation", modified);
    else if (classID == CLASS_Transform && (BeginsWith(name, "m_LocalPosition") || BeginsWith(name, "localPosition")))
        AnimationClipSetTransformCurve<Vector3Curve>(m_PositionCurves, path, property, curve, false, "m_LocalPosition",
                                                     "localPosition", "position animation", modified);
    else if (classID == CLASS_Transform && (BeginsWith(name, "m_LocalScale") || BeginsWith(name, "localScale")))
        AnimationClipSetTransformCurve<Vector3Curve>(m_ScaleCurves, path, property, curve, false, "m_LocalScale",
                                                     "localScale", "scale animation", modified);
    else
    {
        FloatCurves::iterator found = m_FloatCurves.begin();
        // All four parts must match. Two scripts on one path may have fields of the same name, and
        // only the script reference keeps their curves apart.
        while (found != m_FloatCurves.end() &&
               !(found->classID == classID && found->path == path && found->attribute == property && found->script == script))
            ++found;
        if (curve == nullptr)
        {
            if (found == m_FloatCurves.end())
                return;
            m_FloatCurves.erase(found);
        }
        else
        {
            if (found == m_FloatCurves.end())
            {
                m_FloatCurves.push_back(FloatCurve());
                // As in the Transform branch, growing the list may invalidate the iterator, so it
                // is set to the new last element.
                found = m_FloatCurves.end() - 1;
                found->path = path;
                found->attribute = property;
                found->classID = classID;
                found->script = script;
            }
            // The caller's curve is copied, along with cached lookup data that the next call
            // drops. Path, attribute and class of an existing record stay the same, so its cached
            // binding hash remains right.
            found->curve = *curve;
            found->curve.InvalidateCache();
        }
        modified = true;
    }
    // A rejected removal or one that found nothing ends here, which spares the clip's users a
    // needless rebind.
    if (!modified)
        return;
    NotifyObjectUsers(kDidModifyMotion);
    InvalidateRangeAndCallBack();
}

void AnimationClip::ClearCurves()
{
    m_RotationCurves.clear();
    m_PositionCurves.clear();
    m_ScaleCurves.clear();
    m_FloatCurves.clear();
    NotifyModified();
}

// A quaternion and its negative stand for the same rotation, but interpolating between keys of
// opposite sign takes the long way round. After the repair only the callback runs; the cached
// range is kept and object users are not told.
void AnimationClip::EnsureQuaternionContinuity()
{
    for (QuaternionCurve& record : m_RotationCurves)
        EnsureQuaternionContinuityAndRecalculateSlope(record.curve);
    if (s_ClipModifiedCallback != nullptr)
        s_ClipModifiedCallback(this, m_StateList);
}

void AnimationClip::AddEvent(const AnimationEvent& event)
{
    // Keeps the events sorted by time, which GetRange relies on when it reads only the first and
    // last. A new event goes before those of equal time: adding one at 1 to events at 0, 1 and 2
    // puts it at position 1.
    Events::iterator at = m_Events.begin();
    while (at != m_Events.end() && at->time < event.time)
        ++at;
    m_Events.insert(at, event);
    NotifyModified();
}

// Computes the span of all curves and events once and keeps it until InvalidateRangeAndCallBack
// resets it. Curves from 0.5 to 2 with a last event at 3 give 0.5 to 3.
std::pair<float, float> AnimationClip::GetRange()
{
    if (m_CachedRange != kAnimationClipRangeInvalid)
        return m_CachedRange;
    std::pair<float, float> range = kAnimationClipRangeInvalid;
    for (const QuaternionCurve& c : m_RotationCurves)
        AnimationClipWidenRange(range, c.curve);
    for (const Vector3Curve& c : m_PositionCurves)
        AnimationClipWidenRange(range, c.curve);
    for (const Vector3Curve& c : m_ScaleCurves)
        AnimationClipWidenRange(range, c.curve);
    for (const FloatCurve& c : m_FloatCurves)
        AnimationClipWidenRange(range, c.curve);
    if (!m_Events.empty())
    {
        range.first = std::min(range.first, m_Events.front().time);
        range.second = std::max(range.second, m_Events.back().time);
    }
    // Still at the start value, so no curve or event gave a time. The range then becomes 0 to 1,
    // which keeps infinities from callers and is cached like a computed one.
    if (range == kAnimationClipRangeInvalid)
        range = std::pair<float, float>(0.0f, 1.0f);
    m_CachedRange = range;
    return range;
}

void AnimationClip::CompressRotationCurves(CompressedCurves& out) const
{
    out.resize(m_RotationCurves.size());
    bool reported = false;
    for (size_t i = 0; i < m_RotationCurves.size(); ++i)
    {
        const KeyframeCurveQuat& curve = m_RotationCurves[i].curve;
        out[i].CompressQuatCurve(m_RotationCurves[i]);
        // Only the first key is tested, which is the earliest as long as keys are in time order.
        // The small tolerance lets rounding errors around zero pass, and the flag limits the
        // message to one per call.
        if (!reported && curve.GetKeyCount() > 0 && curve.GetKey(0).time < -0.00001f)
        {
            reported = true;
            DebugStringToFile(Format("Animation Clip %s contains negative time keys. This may cause your animation to look "
                                     "wrong, as negative time keys are not supported in compressed animation clips!",
                                     GetName()),
                              0, __FILE__, __LINE__, kLog, GetInstanceID());
        }
    }
}

void AnimationClip::DecompressRotationCurves(const CompressedCurves& list)
{
    // The list is made to match the stored count, so former rotation curves beyond it are dropped
    // and the rest are overwritten in place.
    m_RotationCurves.resize(list.size());
    for (size_t i = 0; i < list.size(); ++i)
    {
        list[i].DecompressQuatCurve(m_RotationCurves[i]);
        m_RotationCurves[i].curve.InvalidateCache();
    }
}

// A constant without clip data, or with no curves in it, counts as none. Callers thus need only a
// null test, even after GetOrCreateMuscleConstant has made a default constant for a transfer.
const ClipMuscleConstant* AnimationClip::GetMuscleClip() const
{
    if (m_MuscleClip == nullptr || m_MuscleClip->m_Clip.IsNull())
        return nullptr;
    return m_MuscleClip->m_Clip->GetCurveCount() > 0 ? m_MuscleClip : nullptr;
}

ClipMuscleConstant* AnimationClip::GetOrCreateMuscleConstant()
{
    if (m_MuscleClip == nullptr)
    {
        // Charges the arena's memory to this clip. The root is popped only if this call pushed it,
        // which keeps the stack balanced when it runs inside Transfer.
        const bool pushed = PushAllocationRoot(this, false);
        m_MuscleClip = KinemoNewRecords<ClipMuscleConstant>(&m_MuscleArena, 1);
        if (pushed)
            PopAllocationRoot();
    }
    return m_MuscleClip;
}

// The pointer is cleared along with the arena, as it would otherwise refer to freed memory. The
// size goes to 0 because TransferMuscleClip uses it as the hint for reserving space.
void AnimationClip::ClearMuscleClip()
{
    m_MuscleClip = nullptr;
    m_MuscleArena.FreeAll();
    m_MuscleClipSize = 0;
}

void AnimationClip::DropDamagedMuscleClip(const char* why)
{
    ErrorStringObject(Format("Animation Clip %s has a damaged muscle clip (%s); it is not used.", GetName(), why),
                      GetInstanceID());
    // The stored size described the damaged blob: a later write starts from a default constant.
    ClearMuscleClip();
}

// ------------------------------------------------------------ transfer
template<class TransferFunction>
void AnimationClip::TransferRotationCurves(TransferFunction& transfer)
{
    // Both lists are written in either mode, one of them empty, so the order of fields does not
    // depend on the flag. The flag itself must be transferred earlier, since the reading branch
    // chooses by it.
    if constexpr (KinemoIsStreamWrite<TransferFunction>())
    {
        QuaternionCurves noCurves;
        CompressedCurves compressed;
        if (m_Compressed)
        {
            CompressRotationCurves(compressed);
            transfer.Transfer(noCurves, "m_RotationCurves", kAnimationClipListFlags);
        }
        else
            transfer.Transfer(m_RotationCurves, "m_RotationCurves", kAnimationClipListFlags);
        transfer.Transfer(compressed, "m_CompressedRotationCurves", kAnimationClipListFlags);
    }
    else if constexpr (KinemoIsStreamRead<TransferFunction>() || KinemoIsSafeRead<TransferFunction>())
    {
        CompressedCurves compressed;
        if (m_Compressed)
        {
            // The plain list still has to be read to move past it, but its contents are thrown
            // away; the curves come from the compressed list.
            QuaternionCurves dropped;
            transfer.Transfer(dropped, "m_RotationCurves", kAnimationClipListFlags);
            // A stored curve that lacks a field keeps what the clip's own curve compresses to.
            if constexpr (KinemoIsSafeRead<TransferFunction>())
                CompressRotationCurves(compressed);
            transfer.Transfer(compressed, "m_CompressedRotationCurves", kAnimationClipListFlags);
            DecompressRotationCurves(compressed);
        }
        else
        {
            transfer.Transfer(m_RotationCurves, "m_RotationCurves", kAnimationClipListFlags);
            transfer.Transfer(compressed, "m_CompressedRotationCurves", kAnimationClipListFlags);
        }
        AnimationClipFitCapacity(m_RotationCurves);
    }
    else
    {
        // For the remaining kinds of transfer nothing is compressed: both fields are passed under
        // the same names and in the same order, the compressed one empty.
        CompressedCurves compressed;
        transfer.Transfer(m_RotationCurves, "m_RotationCurves", kAnimationClipListFlags);
        transfer.Transfer(compressed, "m_CompressedRotationCurves", kAnimationClipListFlags);
    }
}

template<class TransferFunction>
void AnimationClip::TransferMuscleClip(TransferFunction& transfer)
{
    // The user data carries the arena to the nested transfers so that they can allocate from it.
    // The earlier value is put back at the end, which each branch reaches because none returns
    // early.
    void* const previousUserData = transfer.GetUserData();
    if (m_MuscleClip == nullptr)
        m_MuscleArena.Reserve(KinemoReserveSizeHint(transfer, m_MuscleClipSize));
    transfer.SetUserData(static_cast<KinemoAllocator*>(&m_MuscleArena));
    if constexpr (KinemoIsProxy<TransferFunction>() || KinemoIsRemap<TransferFunction>())
    {
        // These transfers work on a throwaway constant, so passing over a clip without muscle data
        // does not create one in its arena.
        ClipMuscleConstant temporary;
        transfer.Transfer(temporary, "m_MuscleClip");
    }
    else if (GetOrCreateMuscleConstant() == nullptr)
    {
        // Nothing to read the constant into: the read fails.
        if constexpr (KinemoIsStreamRead<TransferFunction>() || KinemoIsSafeRead<TransferFunction>())
            KinemoFailRead(transfer);
    }
    else
    {
        transfer.Transfer(*m_MuscleClip, "m_MuscleClip");
        if constexpr (KinemoIsStreamRead<TransferFunction>() || KinemoIsSafeRead<TransferFunction>())
        {
            const char* why = nullptr;
            // Tested first, because a read that ran past its data leaves the constant only partly
            // filled. Either failure drops the muscle clip alone; the curves and events are not
            // cleared.
            if (transfer.GetCachedReader().IsOutOfBounds())
                DropDamagedMuscleClip("its data is cut off");
            else if (!IsValidClipMuscleConstant(*m_MuscleClip, &why))
                DropDamagedMuscleClip(why);
        }
    }
    transfer.SetUserData(previousUserData);
}

// The order of the calls is the order of the stored fields, shared by reading and writing, so
// moving one changes the format. Two values steer later steps: m_Compressed selects the rotation
// branch and m_MuscleClipSize sizes the arena.
template<class TransferFunction>
void AnimationClip::Transfer(TransferFunction& transfer)
{
    const bool pushed = PushAllocationRoot(this, false);
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.TransferWithTypeString(m_AnimationType, "m_AnimationType", "int");
    transfer.Transfer(m_Compressed, "m_Compressed", kAnimationClipCompressedFlags);
    // Pads after the single-byte flag so that the lists that follow start on an aligned position.
    transfer.Align();
    TransferRotationCurves(transfer);
    transfer.Transfer(m_PositionCurves, "m_PositionCurves", kAnimationClipListFlags);
    transfer.Transfer(m_ScaleCurves, "m_ScaleCurves", kAnimationClipListFlags);
    transfer.Transfer(m_FloatCurves, "m_FloatCurves", kAnimationClipListFlags);
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.TransferWithTypeString(m_WrapMode, "m_WrapMode", "int");
    transfer.Transfer(m_Bounds, "m_Bounds");
    transfer.Transfer(m_MuscleClipSize, "m_MuscleClipSize");
    TransferMuscleClip(transfer);
    transfer.Transfer(m_Events, "m_Events", kAnimationClipListFlags);
    // Only reading can leave spare capacity behind. The rotation curves are missing here because
    // TransferRotationCurves has already fitted them.
    if constexpr (KinemoIsStreamRead<TransferFunction>() || KinemoIsSafeRead<TransferFunction>())
    {
        AnimationClipFitCapacity(m_PositionCurves);
        AnimationClipFitCapacity(m_ScaleCurves);
        AnimationClipFitCapacity(m_FloatCurves);
        AnimationClipFitCapacity(m_Events);
    }
    if (pushed)
        PopAllocationRoot();
}

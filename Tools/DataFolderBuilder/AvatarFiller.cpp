// Avatars for data folders: a built rig in the avatar's own arena.
#include "Tools/DataFolderBuilder/AvatarFiller.h"
#include "Runtime/Animation/Avatar.h"
#include "Tools/KinemoBuilders/AvatarBuilder.h"
#include "Tools/KinemoBuilders/KinemoBlobMeasure.h"

namespace
{
// Picks the builder in BuildRigInto, where any value other than the humanoid and box ones falls to
// the generic builder.
enum AvatarRig
{
    kGenericRig,
    kHumanoidRig,
    kBoxRig
};

bool BuildRigInto(Avatar& avatar, AvatarRig rig, std::string& error)
{
    // A fresh arena: the avatar's earlier constant goes with its blocks.
    avatar.ClearConstant();
    BuiltAvatar built;
    const bool ok = rig == kHumanoidRig ? BuildHumanoidAvatar(avatar.GetArena(), true, built, true)
                    : rig == kBoxRig    ? BuildBoxAvatar(avatar.GetArena(), built)
                                        : BuildGenericAvatar(avatar.GetArena(), built);
    // The builder's root record replaces the (absent) constant; it lives in the same arena.
    AvatarConstant* constant = ok ? avatar.GetOrCreateConstant() : nullptr;
    // Null either because the builder failed, in which case no constant is asked for, or because
    // GetOrCreateConstant gave none. Clearing again drops what the builder had already put in the
    // arena.
    if (constant == nullptr)
    {
        error = "the avatar's constant could not be allocated";
        avatar.ClearConstant();
        return false;
    }
    *constant = *built.constant;
    // Emptied first because emplace on a map keeps an existing key: a path left from an earlier
    // rig would win over the new one.
    avatar.GetTOS().clear();
    for (const auto& path : built.tos)
        avatar.GetTOS().emplace(path.first, EngineString(path.second.c_str()));
    // Measured last, on the constant in its final place, so the size belongs to the rig just
    // copied in.
    avatar.SetAvatarSize(MeasureKinemoBlobSize(*constant, avatar.GetArena()));
    return true;
}

bool FillAvatar(Object& object, AvatarRig rig, std::string& error)
{
    Avatar* avatar = DynamicObjectCast<Avatar>(&object);
    if (avatar == nullptr)
    {
        error = "the avatar filler needs an Avatar";
        return false;
    }
    return BuildRigInto(*avatar, rig, error);
}
}  // namespace

// Offers two of the three rigs; the box rig is reached through FillBoxAvatar.
bool BuildAvatarInto(Avatar& avatar, bool humanoid, std::string& error)
{
    return BuildRigInto(avatar, humanoid ? kHumanoidRig : kGenericRig, error);
}

bool FillHumanoidAvatar(Object& object, std::string& error) { return FillAvatar(object, kHumanoidRig, error); }
bool FillGenericAvatar(Object& object, std::string& error) { return FillAvatar(object, kGenericRig, error); }
bool FillBoxAvatar(Object& object, std::string& error) { return FillAvatar(object, kBoxRig, error); }

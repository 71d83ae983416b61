#pragma once
// The project's avatar builder: avatar constants for tests and data folders, with the names of
// their skeleton nodes (transform paths) by node ID.
//
// The generic rig: 3 nodes, the root (path ""), "Hips" and "Hips/Spine", no human.
// The box rig: 2 nodes, the root and "Box" (1 unit above it), no human.
// The humanoid: the root and the 24 body bones as avatar nodes 0 and 1..24 (bone b at node b + 1,
// parented as the human hierarchy), optionally the 15 phalanges of each hand below the hands
// (avatar nodes 25..54: left then right, finger by finger, proximal first); the human skeleton is
// the same nodes without the root (human node i = avatar node i + 1), each with its own Axes,
// and m_HumanBoneIndex[b] = b. The default pose stands the body upright along +y.
// With humanRoot the human skeleton keeps the root as its node 0, the human root that
// retargeting places the pose's root at, with the hips below it (human node i = avatar node i,
// m_HumanBoneIndex[b] = b + 1): the layout the final pose expects (its index array's entries
// 0 and 1 the human root and the hips), which a player's animator needs to stand the body on
// its hips.
#include <map>
#include <string>
#include "Runtime/kinemo/AvatarConstant.h"

struct BuiltAvatar
{
    AvatarConstant* constant = nullptr;
    std::map<UInt32, std::string> tos;  // node ID -> transform path
};

// False when an allocation fails.
bool BuildGenericAvatar(KinemoAllocator& allocator, BuiltAvatar& out);
bool BuildBoxAvatar(KinemoAllocator& allocator, BuiltAvatar& out);
bool BuildHumanoidAvatar(KinemoAllocator& allocator, bool withHands, BuiltAvatar& out, bool humanRoot = false);

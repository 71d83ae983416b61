#pragma once
// The data-folder tool's avatar fillers: "humanoidAvatar" gives an Avatar the builder's humanoid
// (24 body bones and both hands, its human skeleton rooted at the avatar's root), "genericAvatar" the 3-node generic rig, "boxAvatar" the 2-node
// generic rig of the root and "Box"; each with its node paths as m_TOS and m_AvatarSize the
// constant's exact stored size.
#include <string>

class Avatar;
class Object;

bool FillHumanoidAvatar(Object& object, std::string& error);
bool FillGenericAvatar(Object& object, std::string& error);
bool FillBoxAvatar(Object& object, std::string& error);

// The avatar's constant, m_TOS and m_AvatarSize made anew; false with error set when it cannot
// be built.
bool BuildAvatarInto(Avatar& avatar, bool humanoid, std::string& error);

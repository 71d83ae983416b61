#pragma once
// Steps of the Animator's binding that stand on their own: finding the Transform a skeleton
// node's path names.
#include <cstddef>

class Transform;

// The first descendant of transform (not transform itself), in child order and depth first,
// whose game object's name is exactly name (length bytes); null when none.
Transform* FindDescendantByName(Transform& transform, const char* name, size_t length);

#pragma once
// Steps of the Animator's binding that stand on their own: finding the Transform a skeleton
// node's path names.
#include <cstddef>

class Transform;

// The first descendant of transform (not transform itself), in child order and depth first,
// whose game object's name is exactly name (length bytes); null when none.
Transform* FindDescendantByName(Transform& transform, const char* name, size_t length);

// The Transform a skeleton node's path names below root ("Hips/Spine"): each element found by
// FindDescendantByName below the Transform the previous one found, so two paths ending in the
// same name find their own Transforms. Null when an element is not found.
Transform* FindTransformByPath(Transform& root, const char* path);

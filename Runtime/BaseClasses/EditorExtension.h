#pragma once
// EditorExtension: the base of game objects, components and assets.
#include "Runtime/BaseClasses/Object.h"

class EditorExtension : public Object
{
    REGISTER_DERIVED_CLASS(EditorExtension, Object)
public:
    EditorExtension(MemLabelId label, ObjectCreationMode mode) : Object(label, mode) {}
    // Always false in the player.
    virtual bool IsPrefabParent() const { return false; }
};

#pragma once
// LevelGameManager: a manager that belongs to the loaded scene (slots 17-21).
#include "Runtime/BaseClasses/GameManager.h"

class LevelGameManager : public GameManager
{
    REGISTER_DERIVED_ABSTRACT_CLASS(LevelGameManager, GameManager)
public:
    LevelGameManager(MemLabelId label, ObjectCreationMode mode) : GameManager(label, mode) {}
    // The registered name of the object's class ("RenderSettings").
    const char* GetName() const override { return GetClassName().c_str(); }
    // Managers without fields of their own transfer only their root.
    static bool AllowTransferOptimization() { return false; }
};

#pragma once
// GlobalGameManager: a manager loaded once for the whole run (slots 0-16).
#include "Runtime/BaseClasses/GameManager.h"

class GlobalGameManager : public GameManager
{
    REGISTER_DERIVED_ABSTRACT_CLASS(GlobalGameManager, GameManager)
public:
    GlobalGameManager(MemLabelId label, ObjectCreationMode mode) : GameManager(label, mode) {}
    // The registered name of the object's class ("TimeManager").
    const char* GetName() const override { return GetClassName().c_str(); }
    // Managers without fields of their own transfer only their root.
    static bool AllowTransferOptimization() { return false; }
};

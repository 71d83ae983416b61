#pragma once
// AnimatorController (class 91): the controller class that animators reference. It adds no data;
// its stored form pads to 4 bytes after the clip list, and animators reach the constant only
// through GetControllerConstant.
#include "Runtime/Animation/RuntimeAnimatorController.h"

class AnimatorController : public RuntimeAnimatorController
{
    REGISTER_DERIVED_CLASS(AnimatorController, RuntimeAnimatorController)
public:
    AnimatorController(MemLabelId label, ObjectCreationMode mode) : RuntimeAnimatorController(label, mode) {}
    ~AnimatorController() override = default;

    // The constant, null before the first read or write and after a damaged read.
    virtual ControllerConstant* GetControllerConstant() const { return GetConstant(); }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Puts both controller classes in place of their placeholders (before RegisterAllClasses).
void RegisterAnimatorControllerClasses();

#pragma once
// AudioBehaviour (class 180): the abstract base of the audio listener and the audio source.
// It has no fields of its own; its components start enabled. Main thread only.
#include "Runtime/BaseClasses/Behaviour.h"

class AudioBehaviour : public Behaviour
{
    REGISTER_DERIVED_ABSTRACT_CLASS(AudioBehaviour, Behaviour)
public:
    AudioBehaviour(MemLabelId label, ObjectCreationMode mode);
};

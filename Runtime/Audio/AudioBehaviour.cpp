/*
 * Registers an abstract audio component class whose constructor switches the component on.
 */
#include "Runtime/Audio/AudioBehaviour.h"

IMPLEMENT_ABSTRACT_CLASS(AudioBehaviour)

AudioBehaviour::AudioBehaviour(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    SetEnabled(true);
}

#pragma once
// Start-up of the object model with the settings classes for the player tests
// (the player's own class registration), with the whole-object transfers.
#include "Tests/Misc/ObjectTransferTestSupport.h"

template<class T>
T* ProduceObject()
{
    return static_cast<T*>(Object::Produce(T::GetClassIDStatic()));
}

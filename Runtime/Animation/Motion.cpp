/*
 * Defines the abstract class Motion and registers its class ID and register function.
 */
#include "Runtime/Animation/Motion.h"
#include "Runtime/BaseClasses/ClassRegistry.h"

IMPLEMENT_ABSTRACT_CLASS(Motion)

void RegisterMotionClass()
{
    ClassRegistrationEntry entry;
    entry.classID = Motion::GetClassIDStatic();
    entry.registerClass = &Motion::RegisterClass;
    SetClassRegistration(entry);
}

#pragma once
// The script asset as the Mono manager refers to it: until the script class itself is
// built (class 115 stays a registered placeholder), only what a stored reference needs.
#include "Runtime/BaseClasses/Object.h"

class MonoScript : public Object
{
public:
    static const char* GetPPtrTypeString() { return "PPtr<MonoScript>"; }
};

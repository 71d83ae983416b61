#include "Platform/FMOD/FMODSystem.h"

const char* FMODErrorString(int result)
{
    switch (result)
    {
        case kFMODOk: return "No errors.";
        case kFMODErrInvalidParam: return "An invalid parameter was passed to this function.";
        case kFMODErrUnsupported: return "A command issued was not supported by this object.";
        default: return "Unknown error.";
    }
}

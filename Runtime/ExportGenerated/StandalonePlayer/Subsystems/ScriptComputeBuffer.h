#pragma once
// Managed compute buffers as the shader and material calls take them.
#include "PlatformDependent/Win/MonoFunctions.h"
#include "Runtime/Utilities/BaseTypes.h"

// The device handle of a managed compute buffer's native buffer (its m_Ptr); 0 for a null
// buffer or one without a native buffer.
UInt32 ScriptComputeBufferHandle(MonoObject* buffer);

#pragma once
// Helpers of the texture internal calls: creation from script and the readable check. Both
// raise managed exceptions: call them from a body's frame where no object with a destructor
// is alive.
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

// A texture of class T made for the wrapper: produced, given an ID, reset, then initialised
// by init(T&); a texture init refuses is destroyed before the exception, so none is left.
template<class T, class Init>
void CreateScriptTexture(MonoObject* wrapper, Init init)
{
    T* texture = static_cast<T*>(T::PRODUCE(MemLabelId(kMemBaseObjectId), kCreateObjectDefault));
    Object::AllocateAndAssignInstanceID(texture);
    texture->Reset();
    if (!init(*texture))
    {
        DestroySingleObject(texture);
        RaiseEngineException("Failed to create texture because of invalid parameters.");
    }
    if (wrapper != nullptr)
        ConnectScriptingWrapper(wrapper, texture);
    texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

// The texture a static call names, or System.NullReferenceException.
template<class T>
T& ResolvedTexture(T* texture)
{
    if (texture == nullptr)
        RaiseNullExceptionObject(nullptr);
    return *texture;
}

// The not-readable exception for a texture whose pixels scripts may not touch.
inline void RaiseUnlessReadable(const Texture2D& texture)
{
    if (!texture.GetIsReadable())
        RaiseEngineException("Texture '%s' is not readable, the texture memory can not be accessed from scripts. You "
                             "can make the texture readable in the Texture Import Settings.",
                             texture.GetName());
}

// Side of a mip level as the managed arrays count it (at least 1).
inline int ScriptMipSide(int side, int mipLevel)
{
    return mipLevel < 0 || mipLevel >= 31 ? 1 : (side >> mipLevel > 1 ? side >> mipLevel : 1);
}

inline int ScriptArrayCount(MonoArray* array) { return array != nullptr ? int(GetScriptingArrayLength(array)) : 0; }

#pragma once
// Scriptable objects made from scripts: a MonoBehaviour without game object whose script
// derives from ScriptableObject, created from a System.Type, from a class name, or bound
// to the managed object a script's `new` made. Main thread only; failures are logged
// with the class name and give null.
#include "PlatformDependent/Win/MonoFunctions.h"

class MonoScript;

// The registered script of a scriptable-object class; null (logged) for a null class,
// a class without script, a script that does not derive from ScriptableObject or whose
// class did not compile.
MonoScript* CheckScriptableObjectClass(MonoClass* klass);
// A new scriptable object of the type's class, awakened; its managed instance or null.
MonoObject* CreateScriptableObjectFromType(MonoReflectionType* type);
// The same for the script of that class name; only scriptable-object scripts are accepted.
MonoObject* CreateScriptableObjectFromName(const char* className);
// The native side of the scriptable-object constructor: nothing for an object that
// already has an instance ID (made by the two services above); otherwise warns that
// CreateInstance should be used and binds a new scriptable object to the instance.
// Raises the main-thread argument exception off the main thread (no destructor pending).
void CreateNativeScriptableObject(MonoObject* instance);

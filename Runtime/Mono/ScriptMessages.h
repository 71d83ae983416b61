#pragma once
// Method calls by name to the scripts of game objects (SendMessage and its broadcasting and
// upward forms). Each script behaviour whose script has an instance method of that name is
// called with the optional argument; an IEnumerator result starts a coroutine. Handlers may
// add, remove or destroy components and game objects: the walk visits the behaviours the
// game object had when it began that are still alive and still on it, and ends (answering
// true) when the game object itself is destroyed. Main thread only.
#include "PlatformDependent/Win/MonoFunctions.h"

namespace Vorna { class GameObject; }

// Nothing for an inactive game object; whether any script had the method.
bool SendScriptMessage(Vorna::GameObject& gameObject, const char* methodName, MonoObject* argument);
// The game object, then every child of its Transform recursively, in order; the results ORed.
bool BroadcastScriptMessage(Vorna::GameObject& gameObject, const char* methodName, MonoObject* argument);
// The game object, then the game object of each parent Transform up to the root.
bool SendScriptMessageUpwards(Vorna::GameObject& gameObject, const char* methodName, MonoObject* argument);

#pragma once
// Component queries of the scripts: by engine class ID (a derived class counts, except for
// Transform, Camera and Animation, which match exactly) and by script class (behaviours of
// that script class or a subclass), on one game object or recursively over its Transform's
// children, depth first. Main thread only. A game object that is not active answers
// nothing unless inactive ones are included.
#include <vector>
#include "PlatformDependent/Win/MonoFunctions.h"
#include "Runtime/Allocator/STLAllocator.h"

namespace Vorna { class GameObject; class Component; }

typedef std::vector<Vorna::Component*, stl_allocator<Vorna::Component*, kMemUtilityTempId> > ScriptComponentList;

// Each appends every match to out; whether any was found.
bool GetComponentsOfClassID(Vorna::GameObject& gameObject, bool includeInactive, int classID, ScriptComponentList& out);
bool GetComponentsOfScriptClass(Vorna::GameObject& gameObject, bool includeInactive, MonoClass* klass,
                                ScriptComponentList& out);
bool GetComponentsOfClassIDRecursive(Vorna::GameObject& gameObject, bool includeInactive, int classID,
                                     ScriptComponentList& out);
bool GetComponentsOfScriptClassRecursive(Vorna::GameObject& gameObject, bool includeInactive, MonoClass* klass,
                                         ScriptComponentList& out);
// The first match on the game object itself, or null.
Vorna::Component* GetFirstComponentOfClassID(Vorna::GameObject& gameObject, bool includeInactive, int classID);
Vorna::Component* GetFirstComponentOfScriptClass(Vorna::GameObject& gameObject, bool includeInactive, MonoClass* klass);

// The matches of the type as a managed array (element class: the type's class when typed,
// else Component); an exact engine class selects the class-ID query, any other class the
// script-class query. Null for a null type or one without class.
MonoArray* GetComponentsFromScript(Vorna::GameObject& gameObject, MonoReflectionType* type, bool typed, bool recursive,
                                   bool includeInactive);
// The wrapper of the first match (inactive game objects included), or null.
MonoObject* GetComponentFromScript(Vorna::GameObject& gameObject, MonoReflectionType* type);
// A registered component class of that name, else the script class of that name: the
// wrapper of the first match, or null.
MonoObject* GetComponentByName(Vorna::GameObject& gameObject, const char* name);

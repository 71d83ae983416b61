#pragma once
// High-level operations on game objects: checked adding of components with
// their requirements, the removal check, immediate and delayed destruction,
// creating game objects and primitives, finding by tag, broadcasting, and the
// display names used in messages. Main thread only. Errors go into the
// caller's string (add and remove checks) or to the log.
#include <initializer_list>
#include <vector>
#include "Runtime/Utilities/EngineString.h"

class Object;
class MessageIdentifier;
struct MessageData;
namespace Vorna { class GameObject; class Component; }

// A required type of a script: a native component class, or class 114 with a script.
struct ScriptRequirement
{
    int classID;
    Object* script;
};

// What the scripting host and the higher subsystems supply; each may be null.
// Script objects are passed as plain objects (the scripting host owns their class).
struct GameObjectUtilityServices
{
    // The host's validity code of a script (0 accepted, -1 compiling, -3 name mismatch,
    // -4 abstract, -5 interface, -6 generic, other: not a behaviour).
    int (*scriptValidity)(Object* script) = nullptr;
    bool (*isEditorScript)(Object* script) = nullptr;
    // Gives a script behaviour its script.
    void (*setScript)(Vorna::Component& behaviour, Object* script) = nullptr;
    // The script whose class has the name, or null.
    Object* (*findScriptByClassName)(const char* name) = nullptr;
    // The script of a script behaviour (class 114), or null.
    Object* (*getBehaviourScript)(Vorna::Component& behaviour) = nullptr;
    // The name of the script's class ("Player"), or null.
    const char* (*getScriptClassName)(Object* script) = nullptr;
    // The same with its namespace ("Game.Player"; the class name alone without one), or null.
    const char* (*getScriptFullClassName)(Object* script) = nullptr;
    // The script's required-component types in attribute order, each mapped to a
    // native class ID (script null) or to class 114 with the script of that class.
    void (*getScriptRequiredComponents)(Object* script, std::vector<ScriptRequirement>& out) = nullptr;
    // Whether the component's managed class is the requirement's type or derives from it.
    bool (*componentMatchesRequirement)(Vorna::Component& component, const ScriptRequirement& requirement) = nullptr;
    // A built-in resource of the class by name (meshes, the default material), or null;
    // when not installed, GetBuiltinResourceManager answers.
    Object* (*getBuiltinResource)(int classID, const char* name) = nullptr;
    void (*setSharedMesh)(Vorna::Component& meshFilter, Object* mesh) = nullptr;
    void (*setMaterial)(Vorna::Component& renderer, Object* material, int index) = nullptr;
    void (*setCapsuleHeight)(Vorna::Component& collider, float height) = nullptr;
};
void SetGameObjectUtilityServices(const GameObjectUtilityServices& services);
const GameObjectUtilityServices& GetGameObjectUtilityServices();

// ---------------------------------------------------------------- requirements
// Sorted required class IDs of the class (empty for none); built on first use.
const std::vector<int>& GetRequiredComponents(int classID);
bool DoesComponentAllowMultipleInclusion(int classID);

// ---------------------------------------------------------------- adding
// The full add with every check; the new component or null.
Vorna::Component* AddComponentWithChecks(Vorna::GameObject& gameObject, int classID, Object* script, EngineString* error);
// Produces, resets, adds and awakes the component; null when it cannot be produced.
Vorna::Component* AddComponentUnchecked(Vorna::GameObject& gameObject, int classID, Object* script, EngineString* error);
// By class name (a leading "VornaEngine." is stripped) or by script class name.
Vorna::Component* AddComponentByName(Vorna::GameObject& gameObject, const char* name, EngineString* error);
// Adds each name; failures are logged as errors.
void AddComponentsByNameOrLog(Vorna::GameObject& gameObject, std::initializer_list<const char*> names);
// Adds the script's own required components that the game object lacks; failures are logged.
void AddScriptRequiredComponents(Object* script, Vorna::GameObject& gameObject);
// Accepts or explains why the script cannot be added.
bool CheckScriptCanBeAdded(Object* script, EngineString& error);

// ---------------------------------------------------------------- removing
bool CanRemoveComponent(Vorna::Component& component, EngineString* error);
// Destroys now (null is ignored); refusals are logged as errors.
void DestroyObjectImmediate(Object* object, bool skipDependencyCheck = false);
void DestroyGameObjectHierarchy(Vorna::GameObject& gameObject);
// Schedules DestroyObjectImmediate through the delayed-call manager.
void DestroyObjectDelayed(Object* object, float delaySeconds = 0.0f);

// ---------------------------------------------------------------- finding
// The first active game object with the tag (tag 0 never matches), or null.
Vorna::GameObject* FindGameObjectWithTag(uint32_t tag);
void FindGameObjectsWithTag(uint32_t tag, std::vector<Vorna::GameObject*>& out);
// The first active "MainCamera" game object whose camera exists and is enabled.
Vorna::GameObject* FindMainCamera();
// Sends to every active game object (ascending instance ID), skipping those destroyed or deactivated meanwhile.
void SendMessageToEveryone(const MessageIdentifier& message, MessageData& data);

// ---------------------------------------------------------------- creating
Vorna::GameObject& CreateGameObject(const char* name, std::initializer_list<const char*> componentNames);
Vorna::GameObject& CreateGameObjectWithHideFlags(const char* name, bool activate, int hideFlags,
                                                 std::initializer_list<const char*> componentNames);
// Kinds 0-4 (sphere, capsule, cylinder, cube, plane); null for any other kind.
Vorna::GameObject* CreatePrimitive(int kind);

// ---------------------------------------------------------------- names
EngineString GetComponentDisplayName(Vorna::Component& component);
EngineString GetObjectDescription(Object* object);

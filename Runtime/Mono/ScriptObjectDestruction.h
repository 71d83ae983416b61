#pragma once
// Destroying and unloading objects from scripts. Main thread only.

class Object;
namespace Vorna { class GameObject; }

// Schedules the object's destruction after the delay (seconds). With a delay not above 0
// a behaviour is disabled at once, and a game object's behaviours and those of its direct
// children; deeper descendants run until the destruction pass. Outside play mode only the
// error is logged. Null is ignored apart from that check.
void DestroyObjectFromScript(Object* object, float delaySeconds);
// Disables every behaviour of the game object (their OnDisable handlers may change the list).
void DisableBehavioursOfGameObject(Vorna::GameObject& gameObject);
// Deletes the object from memory at once, leaving the file it came from untouched; nothing
// for null. Game objects and components are refused with an error: they belong to a scene
// whose other objects keep pointers to them.
void UnloadAssetFromScript(Object* object);

#pragma once
// Levels of the build: the first scene at start-up, the level queries behind the
// Application script calls, the keep list of DontDestroyOnLoad, and the main-thread
// integration of a loaded level (single, additive, the first scene) that the
// background loader's level operations call. Main thread only.
//
// Level i of the build settings is stored in "mainData" for i = 0 and in
// "level%d" with i - 1 otherwise, its shared assets in "sharedassets%d.assets"
// with i. A level that came in a web stream or a bundle is the persistent
// manager's file "BuildPlayer-<name>" and has no index (-1).
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Utilities/EngineString.h"

class AwakeFromLoadQueue;
class Object;

typedef std::vector<int, stl_allocator<int, kMemManagerId> > KeepList;

// The keep mark of a single load: hide-flag bit 2 (bit 17 of the object's flag word).
// The world destruction of a load and the engine's clean-up skip marked objects.
enum { kKeepMarkHideFlag = 4 };

// Loads "mainData" as level 0 (mode 2) and waits for it; the keep list emptied,
// every per-scene manager made fresh first, the time manager's clock reset after.
void LoadFirstLevel();

// The files of a level by name (index -1) or by index. A streamed "BuildPlayer-" level
// gives its file names and index -1; a name matches a build-settings level's file
// name without folder and extension, A-Z case folded. False, with the error logged,
// for a level the build settings do not list.
bool GetLevelPathAndIndex(const EngineString& name, int index, EngineString& path, EngineString& sharedAssetsPath,
                          int& outIndex);
// True when a level of the name was streamed in ("BuildPlayer-<name>" is known).
bool CanStreamedLevelBeLoaded(const EngineString& name);

// The index of the level last loaded singly (0 after start-up) and its build-settings name.
int GetLoadedLevel();
EngineString GetLoadedLevelName();
// The number of levels in the build settings (0 without them).
int GetLevelCount();
// True while the background loader performs or holds queued operations.
bool IsLoadingLevel();

// DontDestroyOnLoad: the object (and what it references) survives single loads. An
// object given twice is listed twice; destroyed objects leave at the next single load.
void AddToKeepList(Object& object);
const KeepList& GetKeepList();

// The integrations of a loaded level (the background loader's main-thread step).
// Single (mode 0): everything not kept is destroyed, the level becomes the loaded one,
// every active game object gets "OnLevelWasLoaded" with its index, the five engine
// random generators are reseeded.
void IntegrateSingleLevel(int levelIndex, const EngineString& path, AwakeFromLoadQueue& objects);
// Additive (mode 1): the objects join the world; the loaded level and its managers stay.
void IntegrateAdditiveLevel(const EngineString& path, AwakeFromLoadQueue& objects);
// The first scene (mode 2): the per-scene managers replaced by the loaded ones.
void IntegrateMainDataLevel(AwakeFromLoadQueue& objects);
// Registers, rebuilds the manager context, closes the level file (unless a stream holds
// it), awakes the objects and runs the post-load clean-up of the subsystems.
void IntegrateLoadedObjects(const EngineString& path, AwakeFromLoadQueue& objects);
// Every manager slot refilled from the live managers: one is stored, of several the first
// is stored and "Multiple managers are loaded of type: <name>" logged, none gives a fresh one.
void RebuildManagerContext(AwakeFromLoadQueue& objects);
// Destroys every game object that is neither persistent nor kept, and the per-scene managers.
void DestroyWorld();
// Of the loaded objects the level's lightmap settings (class 157): the loaded lightmaps
// join the current ones, then the loaded settings object is destroyed.
void CheckLightmapSettings(AwakeFromLoadQueue& objects);
// The loaded renderers' lightmap indices, and the loaded terrains' through the message
// "ShiftLightmapIndex", moved by the current number of lightmaps (nothing when there are none).
void ShiftLightmapIndices(AwakeFromLoadQueue& objects);

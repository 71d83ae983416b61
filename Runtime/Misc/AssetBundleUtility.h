#pragma once
// Turning web-stream files into live asset bundles and loading assets out of them.
//   - creation: from a finished web stream (ExtractAssetBundle), from bytes in memory
//     through the background loader (CreateAssetBundleFromMemory), from a stored
//     ("VornaRaw") bundle file on disk (CreateAssetBundleFromFile)
//   - compatibility with the running class and script layouts
//   - loading by name, by type and the main asset
//   - unloading
// Everything here runs on the main thread, except AssetBundleCreateRequest::Perform.
// Failures are logged and give null.
#include <vector>
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Misc/ResourceManager.h"

class VornaWebStream;
class WWW;

// The request that builds a bundle from bytes in memory: the loading thread waits
// for the stream's data, the main thread then makes the bundle.
class AssetBundleCreateRequest : public AsyncOperation
{
public:
    AssetBundleCreateRequest();

    // Loading thread: waits until the stream has processed every byte.
    void Perform() override;
    // Main thread: ExtractAssetBundle of the stream, then done.
    void IntegrateMainThread() override;
    bool HasIntegrateMainThread() override { return true; }
    // 1 without a stream; else the stream's progress (also stored as the request's).
    float GetProgress() override;
    EngineString GetDebugName() override { return "AssetBundleCreateRequest"; }

    // 0 until integrated, and when no bundle was made.
    int GetAssetBundleInstanceID() const { return m_AssetBundleInstanceID; }
    AssetBundle* GetAssetBundle() const;

private:
    friend AssetBundleCreateRequest* CreateAssetBundleFromMemory(const void* bytes, size_t size);
    // Releases the stream.
    ~AssetBundleCreateRequest() override;
    // A rejected header: progress 1 and done at once.
    void FinishWithoutStream();

    VornaWebStream* m_WebStream;
    int m_AssetBundleInstanceID;
};

// The bundle of a finished web stream, opening its files from the stream's blocks;
// displayName names the bundle in messages. The stream already made one: that one.
AssetBundle* ExtractAssetBundle(VornaWebStream* stream, const char* displayName);
// The bundle of a finished request (waiting for it when it may block): a cached request's
// own bundle, else ExtractAssetBundle of its stream. Null (logged) while the request
// still downloads or after it failed.
AssetBundle* ExtractAssetBundleFromWWW(WWW* request);
// Copies the bytes. Queued on the background loader; with none installed, the request
// is performed and integrated at once on the calling thread. The caller owns the one
// reference of the returned request (never null).
AssetBundleCreateRequest* CreateAssetBundleFromMemory(const void* bytes, size_t size);
// A stored ("VornaRaw") bundle file, its files read in place.
AssetBundle* CreateAssetBundleFromFile(const EngineString& path);

// The AssetBundle object at path ID 1 or 2 of an opened file, null when there is none.
AssetBundle* FindAssetBundleInFile(const EngineString& fileName);
// The object of the instance ID (loaded when needed) when it is an AssetBundle.
AssetBundle* InstanceIDToAssetBundle(int instanceID);

// Warn about every class / script whose stored hash differs from the running one;
// true when none does. A class hash of 0 and a script that is not loaded never fail.
bool CheckClassCompatibility(AssetBundle& bundle);
bool CheckScriptCompatibility(AssetBundle& bundle);

typedef std::vector<Object*> AssetBundleLoadResults;
// The type is a class ID: an asset matches when its class derives from it; a game
// object also yields its first component whose class derives from it.
// The first match among the entries stored under the lower-cased name, or null.
Object* LoadAssetFromBundle(AssetBundle& bundle, const EngineString& name, int classID);
// Every match over the whole container, in name order.
void LoadAllAssetsFromBundle(AssetBundle& bundle, int classID, AssetBundleLoadResults& results);
// Every match (or the first only) over the range, in container order, each with its
// preload range loaded before it is appended.
void LoadAssetsOfType(AssetBundle& bundle, const AssetBundle::AssetRange& range, int classID,
                      AssetBundleLoadResults& results, bool firstOnly);
// The same with a type test in place of the class ID (the scripts' managed types): an
// asset that passes, else the first passing component of a game object.
void LoadAssetsMatching(AssetBundle& bundle, const AssetBundle::AssetRange& range, ResourceTypeTest* test,
                        const void* context, AssetBundleLoadResults& results, bool firstOnly);
// True when [index, index + size) lies inside the bundle's preload table; a range
// outside it (from a damaged file) is logged.
bool CheckAssetPreloadRange(const AssetBundle& bundle, int index, int size);
// Reads the objects of preload slots [index, index + size) that are not in memory yet.
// A range outside the table (from a damaged file) loads nothing: false, logged.
bool PreloadAssetRange(AssetBundle& bundle, int index, int size);
// The main asset, after its preload range.
Object* GetAssetBundleMainAsset(AssetBundle& bundle);

// Destroys the bundle object and closes its files; with unloadAllLoadedObjects the
// objects loaded from them are destroyed as well, otherwise they live on as runtime
// objects detached from their files.
void UnloadAssetBundle(AssetBundle& bundle, bool unloadAllLoadedObjects);

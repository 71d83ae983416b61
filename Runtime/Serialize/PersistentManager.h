#pragma once
// PersistentManager: owns every serialized file the player reads. Gives each
// path a file index (case-insensitive), opens files on first use, maps file
// objects to instance IDs through its Remapper, reads objects when their IDs
// are dereferenced, and lets the loading thread read objects ahead into the
// activation queue, which the main thread integrates.
#include <atomic>
#include <deque>
#include <list>
#include <map>
#include <set>
#include <vector>
#include "Runtime/BaseClasses/LocalSerializedObjectIdentifier.h"
#include "Runtime/Serialize/Remapper.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Threads/ConditionVariable.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/EngineString.h"
#include "Runtime/Utilities/MemoryPoolAllocator.h"

class AwakeFromLoadQueue;
class Object;
class TypeTree;

// The path of the built-in resources file; opened with kTransferBuiltinResources.
extern const char* const kResourcePath;

// The loading thread writes the progress while the main thread reads it.
struct LoadProgress
{
    std::atomic<float>* progress = nullptr;
    float weight = 1.0f;
    float totalItems = 0.0f;
    float processedItems = 0.0f;
    void ItemProcessed() { Advance(1.0f); }
    // processed = min(processed + count, total); the output gets 1 when total is 0, else weight x processed / total.
    void Advance(float count);
};

struct ActivationEntry
{
    int instanceID = 0;
    const TypeTree* typeTree = nullptr;
    Object* object = nullptr;
    bool safeLoaded = false;
    bool completedThreadAwake = false;
};

class PersistentManager
{
public:
    explicit PersistentManager(int cacheBlockCount);
    virtual ~PersistentManager();
    PersistentManager(const PersistentManager&) = delete;
    PersistentManager& operator=(const PersistentManager&) = delete;

    virtual int InsertFileIdentifierToFileIndex(const ExternalFileRef& ref, bool create) = 0;
    virtual int InsertPathNameToFileIndex(const EngineString& path, bool create) = 0;
    virtual EngineString GetPathName(int fileIndex) = 0;
    virtual ExternalFileRef GetFileIdentifier(int fileIndex) = 0;

    // Paths and files.
    SerializedFile* GetSerializedFile(int fileIndex);  // caller holds the lock
    SerializedFile* GetSerializedFileAtPath(const EngineString& path);
    void SetPathRemap(const EngineString& path, const EngineString& replacement);
    EngineString RemapToAbsolutePath(const EngineString& path) const;
    bool LoadExternalStream(const EngineString& path, const EngineString& physicalPath);
    bool LoadMemoryBlockStream(const EngineString& path, unsigned char** blocks, int offset, int end);
    bool LoadStreamAtOffset(const EngineString& path, const EngineString& physicalPath, int options, int offset);
    void UnloadStream(const EngineString& path);
    void UnloadUnusedSerializedFiles();
    bool IsStreamLoaded(const EngineString& path);
    bool IsFileLoaded(const EngineString& path);
    void Lock() { m_Mutex.Lock(); }
    void Unlock() { m_Mutex.Unlock(); }

    // Objects and instance IDs.
    int GetInstanceIDFromPathAndFileID(const EngineString& path, int pathID);
    int GetClassIDFromPathAndFileID(const EngineString& path, int pathID);
    EngineString GetPathNameFromInstanceID(int instanceID);
    bool RemoveObjectsFromPath(const EngineString& path);
    void GetLoadedInstanceIDsAtPath(const EngineString& path, std::set<int>& out);
    void MakeObjectUnpersistent(int instanceID, int mode);
    bool IsObjectAvailable(int instanceID);
    // The class the file stores for an object that is not loaded (or the queued object's); -1 when none.
    int GetStoredClassID(int instanceID);
    Object* ReadObject(int instanceID);
    bool ReloadFromDisk(Object* object);
    void DoneLoadingManagers();

    // Loading thread.
    Object* ReadObjectThreaded(int instanceID);
    void LoadObjectsThreaded(const int* instanceIDs, int count, LoadProgress* progress);
    int LoadFileCompletelyThreaded(const EngineString& path, std::vector<int>* pathIDs, std::vector<int>* instanceIDs,
                                   bool sceneFlag, LoadProgress* progress);
    // Lets the main thread integrate the activation queue and waits until it is empty.
    void AllowIntegrationAndWait();
    // Called on the loading thread (no lock held) when AllowIntegrationAndWait has made queued
    // objects available, so that a main thread waiting for them can wake; null removes it.
    void SetIntegrationAllowedListener(void (*listener)(void* user), void* user);
    // Removes the listener when it was set with this user.
    void RemoveIntegrationAllowedListener(void* user);

    // Activation queue.
    ActivationEntry* AddToActivationQueue(int instanceID);
    // The pool the activation queue's entries come from.
    const MemoryPool& GetActivationPool() const { return m_ActivationPool; }
    Object* FindInActivationQueue(int instanceID);
    bool IsInActivationQueue(int instanceID);
    bool HasThreadedObjectsToIntegrate();
    // Queued objects that IntegrateThreadedObjects would take now (AllowIntegrationAndWait runs).
    bool CanIntegrateThreadedObjects();
    void CheckInstanceIDsLoaded(int* instanceIDs, int count);
    Object* LoadFromActivationQueue(int instanceID);
    void IntegrateThreadedObjects(float seconds);
    void ExtractAwakeFromLoadQueue(AwakeFromLoadQueue& queue);
    void AwakeLoadedQueue(AwakeFromLoadQueue& queue);
    void IntegrateAllThreadedObjects();

    // Identifier conversion for the file at the top of the active-file stack.
    void LocalToInstanceID(const LocalSerializedObjectIdentifier& local, int& instanceID);
    void InstanceIDToLocal(int instanceID, LocalSerializedObjectIdentifier& local);

    Remapper& GetRemapper() { return *m_Remapper; }
    const std::map<int, int>& GetLocalToGlobal(int fileIndex) const { return m_LocalToGlobal[size_t(fileIndex)]; }

protected:
    // The subclass's path table calls this when it hands out a new file index.
    void AddFileSlot();

private:
    void BuildFileIndexMaps(int fileIndex);
    void CloseFile(int fileIndex);
    int FindFileIndex(const EngineString& path) { return InsertPathNameToFileIndex(path, false); }
    Object* ReadObjectThreadedLocked(int instanceID, bool persistent, LoadProgress* progress, bool onDemand);
    Object* ReadIntoActivationQueue(SerializedFile& file, int pathID, int instanceID, bool persistent, LoadProgress* progress);
    bool IsReadOnDemand(int instanceID);
    void ReleaseImages(int fileIndex);

    struct FileSlot
    {
        SerializedFile* file = nullptr;
        ResourceImageGroup images;
        bool refusalReported = false; // a special file at its path was reported
    };

    std::vector<FileSlot> m_Files;
    std::vector<std::map<int, int>> m_GlobalToLocal;
    std::vector<std::map<int, int>> m_LocalToGlobal;
    Remapper* m_Remapper;
    std::vector<std::pair<EngineString, EngineString>> m_PathRemap;
    int m_CacheBlockCount;
    std::deque<int> m_ActiveFiles;
    std::set<EngineString> m_StreamNames;
    Mutex m_Mutex;
    Mutex m_IntegrationMutex;
    Mutex m_StreamNameMutex;
    bool m_AllowIntegration = false;
    // Notified under the integration lock when the activation queue becomes empty.
    ConditionVariable m_ActivationQueueEmptied;
    void (*m_IntegrationAllowedListener)(void* user) = nullptr;
    void* m_IntegrationAllowedUser = nullptr;
    // The activation queue's nodes come from a pool of its own.
    MemoryPool m_ActivationPool;
    std::list<ActivationEntry, pool_allocator<ActivationEntry>> m_Activation;
    int m_ActivationCount = 0;
    std::set<int> m_OnDemand;
};

// The player's manager: the path table keyed by the lower-cased path.
class PlayerPersistentManager : public PersistentManager
{
public:
    explicit PlayerPersistentManager(int cacheBlockCount) : PersistentManager(cacheBlockCount) {}
    int InsertFileIdentifierToFileIndex(const ExternalFileRef& ref, bool create) override
    {
        return InsertPathNameToFileIndex(ref.pathName, create);
    }
    int InsertPathNameToFileIndex(const EngineString& path, bool create) override;
    EngineString GetPathName(int fileIndex) override;
    ExternalFileRef GetFileIdentifier(int fileIndex) override;

private:
    std::map<EngineString, int> m_PathToIndex;
    std::vector<EngineString> m_IndexToPath;
};

PersistentManager& GetPersistentManager();
PersistentManager* GetPersistentManagerPtr();

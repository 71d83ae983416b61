/*
 * Turns instance IDs into objects read from serialized files, on demand or in batches on a loading
 * thread. A path gets an index that selects a file slot and its maps, while the remapper ties an
 * instance ID to a file index and a path ID. Direct reads awake the object at once; threaded reads
 * append it to the activation queue, which the main thread drains by registering and awaking the
 * objects. m_Mutex covers files and mappings and is re-entered by nested calls; m_IntegrationMutex
 * covers the queue and, where both are held, is taken second.
 */
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Profiler/ProfilerMarkers.h"
#include <algorithm>
#include <climits>
#include "PlatformDependent/Win/File.h"
#include "PlatformDependent/Win/FileSystemServices.h"
#include "PlatformDependent/Win/SpecialFolders.h"
#include "PlatformDependent/Win/SystemServices.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectServices.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StringUtility.h"

const char* const kResourcePath = "library/vorna default resources";

namespace
{
// The longest the loading thread waits before it looks again whether the main thread has
// integrated what it read (the main thread wakes it when the queue empties).
const double kIntegrationPollSeconds = 0.1;

// Whether a regular file stands at the path, checked without opening a FIFO or device. Nothing
// there is no error (lookups name files that need not exist); anything else (a folder, a link loop, a special file in place of a level or shared
// assets file) is refused with an error naming the file, once per file.
bool PersistentFileIsRegular(const EngineString& physical, bool& reported)
{
    int fd = -1;
    long long sizeBytes = 0;
    const RegularFileResult found = OpenRegularFileForReading(physical, -1, fd, sizeBytes);
    // Opening serves as a probe here: the descriptor is closed at once, and the real read later
    // opens the file again by its path.
    CloseFileDescriptor(fd);
    if (found == kRegularFileOK)
        return true;
    if (found != kRegularFileMissing && !reported)
    {
        ErrorString(Format("The file '%s' could not be loaded: %s.", physical.c_str(), DescribeRegularFileResult(found)));
        reported = true;
    }
    return false;
}

// Takes a mutex; a wait for another thread (a loading batch holds the manager) is sampled.
class SampledLock
{
public:
    SampledLock(Mutex& mutex, ProfilerInformation& marker) : m_Mutex(mutex)
    {
        // Trying first keeps an uncontended lock out of the profile; the sample opened below ends
        // with the constructor, so it measures the wait and not the time the lock is held.
        if (m_Mutex.TryLock())
            return;
        PROFILER_AUTO_THREAD_SAFE(marker, nullptr);
        m_Mutex.Lock();
    }
    ~SampledLock() { m_Mutex.Unlock(); }
    SampledLock(const SampledLock&) = delete;
    SampledLock& operator=(const SampledLock&) = delete;

private:
    Mutex& m_Mutex;
};

// AwakeFromLoad of an object read by the manager, between "Loading.AwakeFromLoad" samples.
void AwakeLoadedObject(Object& object, AwakeFromLoadMode mode)
{
    PROFILER_AUTO_THREAD_SAFE(gAwakeFromLoadMarker, &object);
    object.AwakeFromLoad(mode);
}

const int kFileBlockSize = 7168;
PersistentManager* s_Manager = nullptr;

bool IsResourcePath(const EngineString& path) { return StrICmp(path.c_str(), kResourcePath) == 0; }

void ReportCorrupted(const EngineString& path)
{
    DebugStringToFile(Format("Failed to read file '%s' because it is corrupted.", path.c_str()), 0, __FILE__, __LINE__, kError);
}

// The persistence services of the object model, forwarded to the one manager.
Object* ServiceReadObject(int id) { return s_Manager != nullptr ? s_Manager->ReadObject(id) : nullptr; }
Object* ServiceReadObjectThreaded(int id) { return s_Manager != nullptr ? s_Manager->ReadObjectThreaded(id) : nullptr; }
bool ServiceIsObjectAvailable(int id) { return s_Manager != nullptr && s_Manager->IsObjectAvailable(id); }
int ServiceStoredClassID(int id) { return s_Manager != nullptr ? s_Manager->GetStoredClassID(id) : -1; }
void ServiceMakeObjectUnpersistent(int id, UnpersistMode mode)
{
    if (s_Manager != nullptr)
        s_Manager->MakeObjectUnpersistent(id, mode);
}
void ServiceInstanceIDToLocal(int id, LocalSerializedObjectIdentifier& out)
{
    if (s_Manager != nullptr)
        s_Manager->InstanceIDToLocal(id, out);
}
void ServiceLocalToInstanceID(const LocalSerializedObjectIdentifier& local, int& id)
{
    if (s_Manager != nullptr)
        s_Manager->LocalToInstanceID(local, id);
}

// Pushes a file index on the active-file stack for the life of the scope.
class ActiveFileScope
{
public:
    // While the scope lives, LocalToInstanceID and InstanceIDToLocal take this index as the
    // current file. A nested read pushes its own file, and the pop makes the outer one current
    // again.
    ActiveFileScope(std::deque<int>& stack, int index) : m_Stack(stack) { m_Stack.push_back(index); }
    ~ActiveFileScope() { m_Stack.pop_back(); }

private:
    std::deque<int>& m_Stack;
};
}

// Counts items up to totalItems and publishes the weighted share: with weight 0.5 and 3 of 4 items
// done it stores 0.375. A total of 0 stores 1 instead of dividing by zero.
void LoadProgress::Advance(float count)
{
    processedItems = std::min(processedItems + count, totalItems);
    if (progress != nullptr)
        progress->store(totalItems == 0.0f ? 1.0f : weight * processedItems / totalItems, std::memory_order_relaxed);
}

// Needs a live manager, since the pointer is dereferenced as it is; code that may run before
// construction or after destruction has to use the pointer form and test it.
PersistentManager& GetPersistentManager() { return *s_Manager; }
PersistentManager* GetPersistentManagerPtr() { return s_Manager; }

// The activation list draws its nodes from m_ActivationPool, whose blocks are sized for one list
// node, so the pool has to be constructed before the list and outlive it.
PersistentManager::PersistentManager(int cacheBlockCount)
    : m_Remapper(VORNA_NEW(Remapper, kMemSerialization)()), m_CacheBlockCount(cacheBlockCount),
      m_ActivationPool(true, "Remapper pool", ListNodeSize<ActivationEntry>(), 16384, kMemPoolAlloc),
      m_Activation(pool_allocator<ActivationEntry>(m_ActivationPool))
{
    s_Manager = this;
    RegisterSafeBinaryReadConverters();
    ObjectPersistenceServices services;
    services.readObject = &ServiceReadObject;
    services.readObjectThreaded = &ServiceReadObjectThreaded;
    services.isObjectAvailable = &ServiceIsObjectAvailable;
    services.storedClassID = &ServiceStoredClassID;
    services.makeObjectUnpersistent = &ServiceMakeObjectUnpersistent;
    services.instanceIDToLocalIdentifier = &ServiceInstanceIDToLocal;
    services.localIdentifierToInstanceID = &ServiceLocalToInstanceID;
    SetObjectPersistenceServices(services);
}

PersistentManager::~PersistentManager()
{
    {
        // The inner block releases the lock before the members are destroyed, as a mutex must not
        // be held when its own destructor runs.
        Mutex::AutoLock lock(m_Mutex);
        for (size_t i = 0; i < m_Files.size(); ++i)
            CloseFile(int(i));
        VORNA_DELETE(m_Remapper, kMemSerialization);
        m_Remapper = nullptr;
        // A manager constructed later has already replaced the pointer and the services; in that
        // case they belong to it and stay in place.
        if (s_Manager == this)
        {
            s_Manager = nullptr;
            SetObjectPersistenceServices(ObjectPersistenceServices());
        }
    }
}

// The slots and the two index maps are parallel arrays under one file index, so they grow
// together, once for a new path. Growth may move the elements: do not keep a reference into them
// across a call that can insert a path.
void PersistentManager::AddFileSlot()
{
    m_Files.emplace_back();
    m_GlobalToLocal.emplace_back();
    m_LocalToGlobal.emplace_back();
}

// ------------------------------------------------------------------ files

void PersistentManager::ReleaseImages(int fileIndex)
{
    // The loop variable is a reference to the pointer so that the reset reaches the slot;
    // CloseFile can run repeatedly on one index and would otherwise delete the same image twice.
    for (ResourceImage*& image : m_Files[size_t(fileIndex)].images.resourceImages)
    {
        VORNA_DELETE(image, kMemResource);
        image = nullptr;
    }
}

// Empties a slot but keeps its index and path, so GetSerializedFile can open it again and remapper
// entries for the index stay meaningful. The open methods also use it to undo a failed start,
// which is why they store the new file in the slot first.
void PersistentManager::CloseFile(int fileIndex)
{
    FileSlot& slot = m_Files[size_t(fileIndex)];
    VORNA_DELETE(slot.file, kMemSerialization);
    slot.file = nullptr;
    ReleaseImages(fileIndex);
    m_GlobalToLocal[size_t(fileIndex)].clear();
    m_LocalToGlobal[size_t(fileIndex)].clear();
}

// Fills both directions between the file's own numbering of its externals and the manager's
// indices. Local numbers start at 1 because 0 means the file itself: for file 5 with externals at
// indices 2 and 7, local 0, 1 and 2 map to 5, 2 and 7.
void PersistentManager::BuildFileIndexMaps(int fileIndex)
{
    // The externals are copied: inserting a path may grow the slot arrays.
    const std::vector<ExternalFileRef> externals = m_Files[size_t(fileIndex)].file->GetExternals();
    for (size_t i = 0; i < externals.size(); ++i)
    {
        const int global = InsertFileIdentifierToFileIndex(externals[i], true);
        m_GlobalToLocal[size_t(fileIndex)][global] = int(i + 1);
        m_LocalToGlobal[size_t(fileIndex)][int(i + 1)] = global;
    }
    // Written after the externals so that a file listing itself still maps back to local 0.
    m_GlobalToLocal[size_t(fileIndex)][fileIndex] = 0;
    m_LocalToGlobal[size_t(fileIndex)][0] = fileIndex;
}

// Returns the open file of a slot, opening it on first use. A bad index, an empty path, a missing
// or refused file and a failed header read give null; the slot then stays empty, so a later call
// tries again.
SerializedFile* PersistentManager::GetSerializedFile(int fileIndex)
{
    Mutex::AutoLock lock(m_Mutex);
    if (fileIndex < 0 || size_t(fileIndex) >= m_Files.size())
        return nullptr;
    if (m_Files[size_t(fileIndex)].file != nullptr)
        return m_Files[size_t(fileIndex)].file;
    const EngineString path = GetPathName(fileIndex);
    if (path.empty())
        return nullptr;
    PROFILER_AUTO_THREAD_SAFE(gLoadFileHeaders, nullptr);
    const EngineString physical = RemapToAbsolutePath(path);
    // The built-in resources file has its own start-up check, which names it.
    bool& reported = m_Files[size_t(fileIndex)].refusalReported;
    if (IsResourcePath(path))
        reported = true;
    if (!PersistentFileIsRegular(physical, reported))
        return nullptr;
    const int options = IsResourcePath(path) ? kTransferBuiltinResources : 0;
    SerializedFile* file = VORNA_NEW(SerializedFile, kMemSerialization)();
    m_Files[size_t(fileIndex)].file = file;
    // The order has to match the resource image indices, because i selects both the extension and
    // the slot in the group. A side file that does not exist leaves its image null.
    static const char* const kExtensions[kNbResourceImages] = {"resG", "res", "resS"};
    ResourceImageGroup& images = m_Files[size_t(fileIndex)].images;
    for (int i = 0; i < kNbResourceImages; ++i)
    {
        const EngineString imagePath = AppendPathNameExtension(physical, kExtensions[i]);
        if (IsFileCreated(imagePath))
            images.resourceImages[i] = VORNA_NEW(ResourceImage, kMemResource)(imagePath, i != kStreamingResourceImage);
    }
    if (!file->InitializeRead(physical, images, kFileBlockSize, m_CacheBlockCount, options, 0))
    {
        CloseFile(fileIndex);
        return nullptr;
    }
    // The references into m_Files taken above must not be used after this call, since an external
    // path met for the first time adds a slot; the return line indexes the array afresh.
    BuildFileIndexMaps(fileIndex);
    return m_Files[size_t(fileIndex)].file;
}

// Registers the path if it is new, even when no file can be opened there, so the index exists
// afterwards in either case.
SerializedFile* PersistentManager::GetSerializedFileAtPath(const EngineString& path)
{
    Mutex::AutoLock lock(m_Mutex);
    return GetSerializedFile(InsertPathNameToFileIndex(path, true));
}

// Keeps m_PathRemap sorted without regard to case, which the binary search in RemapToAbsolutePath
// depends on. An existing entry is left as it is: to change a target, first erase it with an empty
// replacement, then add the new one.
void PersistentManager::SetPathRemap(const EngineString& path, const EngineString& replacement)
{
    auto less = [](const std::pair<EngineString, EngineString>& entry, const EngineString& key) {
        return StrICmp(entry.first.c_str(), key.c_str()) < 0;
    };
    auto it = std::lower_bound(m_PathRemap.begin(), m_PathRemap.end(), path, less);
    const bool found = it != m_PathRemap.end() && StrICmp(it->first.c_str(), path.c_str()) == 0;
    if (replacement.empty())
    {
        if (found)
            m_PathRemap.erase(it);
    }
    else if (!found)
        m_PathRemap.insert(it, std::make_pair(path, replacement));
}

EngineString PersistentManager::RemapToAbsolutePath(const EngineString& path) const
{
    // The comparison must stay the same as in SetPathRemap; a different order would make the
    // search miss entries that are present.
    auto it = std::lower_bound(m_PathRemap.begin(), m_PathRemap.end(), path,
                               [](const std::pair<EngineString, EngineString>& entry, const EngineString& key) {
                                   return StrICmp(entry.first.c_str(), key.c_str()) < 0;
                               });
    if (it != m_PathRemap.end() && StrICmp(it->first.c_str(), path.c_str()) == 0)
        return it->second;
    return PathToAbsolutePath(path);
}

// Binds a path to a file stored somewhere else. As the slot is filled here, GetSerializedFile
// returns this file without looking up the path on disk.
bool PersistentManager::LoadExternalStream(const EngineString& path, const EngineString& physicalPath)
{
    Mutex::AutoLock lock(m_Mutex);
    const int index = InsertPathNameToFileIndex(path, true);
    if (m_Files[size_t(index)].file != nullptr)
    {
        ErrorString("Tryng to load a stream which is already loaded.");
        CloseFile(index);
    }
    if (!IsFileCreated(physicalPath))
        return false;
    SerializedFile* file = VORNA_NEW(SerializedFile, kMemSerialization)();
    m_Files[size_t(index)].file = file;
    if (!file->InitializeRead(physicalPath, ResourceImageGroup(), kFileBlockSize, m_CacheBlockCount, kTransferFromSerializedFile, 0))
    {
        CloseFile(index);
        return false;
    }
    // Makes UnloadUnusedSerializedFiles pass over the file. Once closed, it would be looked for
    // under path and not under physicalPath, so it could not be reopened on demand.
    file->SetKeepOpen(true);
    BuildFileIndexMaps(index);
    // Taken while m_Mutex is held; keep that order wherever both locks are needed.
    Mutex::AutoLock names(m_StreamNameMutex);
    m_StreamNames.insert(path);
    return true;
}

// Reads a file laid out in memory blocks, replacing whatever the slot held. end is a position and
// not a count: offset 64 and end 1000 pass a length of 1000 with the data starting at 64. The slot
// keeps using the caller's blocks, so they have to stay allocated until the stream is unloaded.
bool PersistentManager::LoadMemoryBlockStream(const EngineString& path, unsigned char** blocks, int offset, int end)
{
    Mutex::AutoLock lock(m_Mutex);
    if (offset < 0 || end < offset)
        return false;
    const int index = InsertPathNameToFileIndex(path, true);
    CloseFile(index);
    const int options = IsResourcePath(path) ? (kTransferBuiltinResources | kTransferFromSerializedFile) : kTransferFromSerializedFile;
    SerializedFile* file = VORNA_NEW(SerializedFile, kMemSerialization)();
    m_Files[size_t(index)].file = file;
    if (!file->InitializeMemory(RemapToAbsolutePath(path), blocks, size_t(end), size_t(offset), options))
    {
        CloseFile(index);
        return false;
    }
    BuildFileIndexMaps(index);
    Mutex::AutoLock names(m_StreamNameMutex);
    m_StreamNames.insert(path);
    return true;
}

// Opens a serialized file that begins part way into a physical file. An already loaded path is
// refused here, whereas LoadExternalStream replaces it; the path keeps its new index even when the
// call returns false.
bool PersistentManager::LoadStreamAtOffset(const EngineString& path, const EngineString& physicalPath, int options, int offset)
{
    Mutex::AutoLock lock(m_Mutex);
    const int index = InsertPathNameToFileIndex(path, true);
    if (m_Files[size_t(index)].file != nullptr || offset < 0 || !IsFileCreated(physicalPath))
        return false;
    SerializedFile* file = VORNA_NEW(SerializedFile, kMemSerialization)();
    m_Files[size_t(index)].file = file;
    if (!file->InitializeRead(physicalPath, ResourceImageGroup(), kFileBlockSize, m_CacheBlockCount, options, size_t(offset)))
    {
        CloseFile(index);
        return false;
    }
    file->SetKeepOpen(true);
    BuildFileIndexMaps(index);
    Mutex::AutoLock names(m_StreamNameMutex);
    m_StreamNames.insert(path);
    return true;
}

// Closes the file and forgets the stream name. Objects already read from it and their remapper
// entries are not touched.
void PersistentManager::UnloadStream(const EngineString& path)
{
    Mutex::AutoLock lock(m_Mutex);
    const int index = FindFileIndex(path);
    if (index == -1 || m_Files[size_t(index)].file == nullptr)
        return;
    CloseFile(index);
    Mutex::AutoLock names(m_StreamNameMutex);
    m_StreamNames.erase(path);
}

void PersistentManager::UnloadUnusedSerializedFiles()
{
    Mutex::AutoLock lock(m_Mutex);
    int unloaded = 0, kept = 0;
    for (size_t i = 0; i < m_Files.size(); ++i)
    {
        SerializedFile* file = m_Files[i].file;
        if (file == nullptr)
            continue;
        // Kept files are those that cannot simply be opened again from their path: memory-backed
        // ones and streams bound to another physical file. The others reopen through
        // GetSerializedFile when next needed.
        if (file->IsMemoryBacked() || file->GetKeepOpen())
            ++kept;
        else
        {
            CloseFile(int(i));
            ++unloaded;
        }
    }
    LogPrintf("Unloading %d Unused Serialized files (Serialized files now loaded: %d / Dirty serialized files: %d)\n", unloaded,
              kept, 0);
}

// Uses the small name mutex and not m_Mutex, so a query does not wait while a loading batch holds
// the manager.
bool PersistentManager::IsStreamLoaded(const EngineString& path)
{
    Mutex::AutoLock names(m_StreamNameMutex);
    return m_StreamNames.count(path) != 0;
}

// Reports the current state without opening the file, unlike GetSerializedFileAtPath.
bool PersistentManager::IsFileLoaded(const EngineString& path)
{
    Mutex::AutoLock lock(m_Mutex);
    const int index = FindFileIndex(path);
    return index != -1 && m_Files[size_t(index)].file != nullptr;
}

// ------------------------------------------------------------------ objects

int PersistentManager::GetInstanceIDFromPathAndFileID(const EngineString& path, int pathID)
{
    Mutex::AutoLock lock(m_Mutex);
    // Hands out an ID without opening the file, so having an ID does not prove that the object
    // exists there.
    return m_Remapper->GetOrCreateInstanceID(FileObjectIdentifier(InsertPathNameToFileIndex(path, true), pathID));
}

// Opens the file if needed to look at its object table; -1 stands for an unreadable file as well
// as for an object that is absent or marked destroyed.
int PersistentManager::GetClassIDFromPathAndFileID(const EngineString& path, int pathID)
{
    Mutex::AutoLock lock(m_Mutex);
    SerializedFile* file = GetSerializedFile(InsertPathNameToFileIndex(path, true));
    if (file == nullptr || !file->HasLiveObject(pathID))
        return -1;
    return file->ClassIDOfObject(pathID);
}

EngineString PersistentManager::GetPathNameFromInstanceID(int instanceID)
{
    Mutex::AutoLock lock(m_Mutex);
    FileObjectIdentifier id;
    if (!m_Remapper->InstanceIDToFileObjectIdentifier(instanceID, id) || id.serializedFileIndex == -1)
        return EngineString();
    return GetPathName(id.serializedFileIndex);
}

// Drops the remapper entries of a file while leaving the file open and the live objects as they
// are. True means that the path is known, even if no entry was removed.
bool PersistentManager::RemoveObjectsFromPath(const EngineString& path)
{
    Mutex::AutoLock lock(m_Mutex);
    const int index = FindFileIndex(path);
    if (index == -1)
        return false;
    std::vector<int> removed;
    m_Remapper->RemoveCompleteSerializedFileIndex(index, removed);
    return true;
}

void PersistentManager::GetLoadedInstanceIDsAtPath(const EngineString& path, std::set<int>& out)
{
    Mutex::AutoLock lock(m_Mutex);
    const int index = FindFileIndex(path);
    if (index != -1)
        m_Remapper->GetAllLoadedObjectsAtSerializedFileIndex(index, out);
}

void PersistentManager::MakeObjectUnpersistent(int instanceID, int mode)
{
    PROFILER_AUTO_THREAD_SAFE(gMakeObjectUnpersistent, nullptr);
    Object* live = Object::IDToPointerThreadSafe(instanceID);
    // Tested before taking the lock so that an object which is not persistent returns at once and
    // does not wait behind a loading batch.
    if (live != nullptr && !live->IsPersistent())
        return;
    SampledLock lock(m_Mutex, gLockPersistentManager);
    if (mode == kDestroyFromFile)
    {
        // The place in the file has to be looked up before Remove below discards the mapping;
        // afterwards the path ID to mark as destroyed would be unknown.
        FileObjectIdentifier id;
        if (m_Remapper->InstanceIDToFileObjectIdentifier(instanceID, id) && id.serializedFileIndex != -1)
            if (SerializedFile* file = GetSerializedFile(id.serializedFileIndex))
                file->MarkObjectDestroyed(id.pathID);
    }
    m_Remapper->Remove(instanceID);
    if (live != nullptr)
        live->SetIsPersistent(false);
}

bool PersistentManager::IsObjectAvailable(int instanceID)
{
    PROFILER_AUTO_THREAD_SAFE(gIsObjectAvailable, nullptr);
    SampledLock lock(m_Mutex, gLockPersistentManager);
    // The queue and the on-demand record are asked first, as an object being loaded counts as
    // available whatever its file says.
    if (IsInActivationQueue(instanceID))
        return true;
    FileObjectIdentifier id;
    if (!m_Remapper->InstanceIDToFileObjectIdentifier(instanceID, id) || id.serializedFileIndex == -1)
        return false;
    SerializedFile* file = GetSerializedFile(id.serializedFileIndex);
    if (file == nullptr || !file->HasLiveObject(id.pathID))
        return false;
    // A live entry is not enough: its stored class has to be known and not abstract, or no object
    // could be created from it.
    Object::RTTI* rtti = Object::ClassIDToRTTI(file->ClassIDOfObject(id.pathID));
    return rtti != nullptr && !rtti->isAbstract;
}

int PersistentManager::GetStoredClassID(int instanceID)
{
    SampledLock lock(m_Mutex, gLockPersistentManager);
    // A queued entry whose object has not been read yet also gives null here, and the class then
    // comes from the file.
    if (Object* queued = FindInActivationQueue(instanceID))
        return queued->GetClassID();
    FileObjectIdentifier id;
    if (!m_Remapper->InstanceIDToFileObjectIdentifier(instanceID, id) || id.serializedFileIndex == -1)
        return -1;
    SerializedFile* file = GetSerializedFile(id.serializedFileIndex);
    return file != nullptr && file->HasLiveObject(id.pathID) ? file->ClassIDOfObject(id.pathID) : -1;
}

// Prefers an object that the loading thread has already read, so it is not read a second time;
// otherwise reads it from its file and awakes it before returning. Null covers an ID without a
// mapping, a file that cannot be opened and a failed read.
Object* PersistentManager::ReadObject(int instanceID)
{
    PROFILER_AUTO_THREAD_SAFE(gReadObjectMarker, nullptr);
    SampledLock lock(m_Mutex, gLockPersistentManager);
    if (Object* queued = LoadFromActivationQueue(instanceID))
        return queued;
    FileObjectIdentifier id;
    if (!m_Remapper->InstanceIDToFileObjectIdentifier(instanceID, id) || id.serializedFileIndex == -1)
        return nullptr;
    SerializedFile* file = GetSerializedFile(id.serializedFileIndex);
    if (file == nullptr)
        return nullptr;
    Object* object = nullptr;
    const TypeTree* tree = nullptr;
    bool safe = false;
    {
        // The scope closes before AwakeLoadedObject, so the file is current for identifier
        // conversion just while its data are being read.
        ActiveFileScope scope(m_ActiveFiles, id.serializedFileIndex);
        file->ReadObject(id.pathID, instanceID, kCreateObjectDefault, true, &tree, &safe, &object);
    }
    if (object != nullptr)
        AwakeLoadedObject(*object, kDidLoadFromDisk);
    return object;
}

bool PersistentManager::ReloadFromDisk(Object* object)
{
    PROFILER_AUTO_THREAD_SAFE(gReadObjectMarker, object);
    SampledLock lock(m_Mutex, gLockPersistentManager);
    FileObjectIdentifier id;
    if (object == nullptr || !m_Remapper->InstanceIDToFileObjectIdentifier(object->GetInstanceID(), id))
    {
        ErrorString("Trying to reload asset from disk that is not stored on disk");
        return false;
    }
    SerializedFile* file = id.serializedFileIndex != -1 ? GetSerializedFile(id.serializedFileIndex) : nullptr;
    if (file == nullptr)
    {
        ErrorString("Trying to reload asset but can't find object on disk");
        return false;
    }
    const TypeTree* tree = nullptr;
    bool safe = false;
    {
        ActiveFileScope scope(m_ActiveFiles, id.serializedFileIndex);
        // object goes in pointing at the existing instance, where ReadObject above starts from
        // null. The parameter is a copy, so the caller's own pointer does not change.
        file->ReadObject(id.pathID, object->GetInstanceID(), kCreateObjectDefault, true, &tree, &safe, &object);
    }
    AwakeLoadedObject(*object, kDidLoadFromDisk);
    return true;
}

void PersistentManager::DoneLoadingManagers()
{
    {
        Mutex::AutoLock lock(m_Mutex);
        // Raises the counter to at least 10000 and does not lower it: 350 becomes 10000, while
        // 12500 stays.
        if (m_Remapper->m_HighestInstanceID < 10000)
            m_Remapper->m_HighestInstanceID = 10000;
    }
    Object::DoneLoadingManagers();
}

// ------------------------------------------------------------------ identifier conversion

void PersistentManager::LocalToInstanceID(const LocalSerializedObjectIdentifier& local, int& instanceID)
{
    PROFILER_AUTO_THREAD_SAFE(gIDRemapping, nullptr);
    // The result stays 0 for a null reference, outside a read, or when the active file has no
    // entry for the local file number.
    instanceID = 0;
    if (local.localIdentifierInFile == 0 || m_ActiveFiles.empty())
        return;
    // No lock is taken here: the active-file stack is filled by reads that hold m_Mutex, and this
    // runs inside them. With file 5 active and local file 1 mapped to 2, identifier 40 becomes
    // path ID 40 in file 2.
    const int current = m_ActiveFiles.back();
    int global = current;
    if (local.localSerializedFileIndex != 0)
    {
        const std::map<int, int>& map = m_LocalToGlobal[size_t(current)];
        auto found = map.find(local.localSerializedFileIndex);
        if (found == map.end())
            return;
        global = found->second;
    }
    instanceID = m_Remapper->GetOrCreateInstanceID(FileObjectIdentifier(global, local.localIdentifierInFile));
}

// The reverse conversion, relative to the active file. A target file that the active file does not
// list yet is added to its externals, so this call can change the file's table.
void PersistentManager::InstanceIDToLocal(int instanceID, LocalSerializedObjectIdentifier& local)
{
    PROFILER_AUTO_THREAD_SAFE(gIDRemapping, nullptr);
    local = LocalSerializedObjectIdentifier();
    FileObjectIdentifier id;
    if (instanceID == 0 || m_ActiveFiles.empty() || !m_Remapper->InstanceIDToFileObjectIdentifier(instanceID, id))
        return;
    const int current = m_ActiveFiles.back();
    std::map<int, int>& globalToLocal = m_GlobalToLocal[size_t(current)];
    auto found = globalToLocal.find(id.serializedFileIndex);
    if (found != globalToLocal.end())
    {
        local.localSerializedFileIndex = found->second;
        local.localIdentifierInFile = id.pathID;
        return;
    }
    SerializedFile* file = m_Files[size_t(current)].file;
    if (file == nullptr)
        return;
    file->AppendExternal(GetFileIdentifier(id.serializedFileIndex));
    // Reading the size after the append gives the new 1-based number: a file with two externals
    // gets 3. Both maps must receive it, or the next lookup would append the same file again.
    const int newIndex = int(file->GetExternals().size());
    globalToLocal[id.serializedFileIndex] = newIndex;
    m_LocalToGlobal[size_t(current)][newIndex] = id.serializedFileIndex;
    local.localSerializedFileIndex = newIndex;
    local.localIdentifierInFile = id.pathID;
}

// ------------------------------------------------------------------ player path table

int PlayerPersistentManager::InsertPathNameToFileIndex(const EngineString& path, bool create)
{
    // Lookup ignores case through the lowered key, while m_IndexToPath keeps the first spelling
    // seen for opening the file.
    const EngineString key = ToLower(path);
    auto found = m_PathToIndex.find(key);
    if (found != m_PathToIndex.end())
        return found->second;
    if (!create)
        return -1;
    // The old size is the new index. The path and the slot have to be added together, otherwise
    // the index would be valid in one array and out of range in another.
    const int index = int(m_IndexToPath.size());
    m_PathToIndex.emplace(key, index);
    m_IndexToPath.push_back(path);
    AddFileSlot();
    return index;
}

EngineString PlayerPersistentManager::GetPathName(int fileIndex)
{
    return fileIndex >= 0 && size_t(fileIndex) < m_IndexToPath.size() ? m_IndexToPath[size_t(fileIndex)] : EngineString();
}

ExternalFileRef PlayerPersistentManager::GetFileIdentifier(int fileIndex)
{
    ExternalFileRef ref;
    ref.pathName = GetPathName(fileIndex);
    return ref;
}

// ------------------------------------------------------------------ loading thread

Object* PersistentManager::ReadObjectThreadedLocked(int instanceID, bool persistent, LoadProgress* progress, bool onDemand)
{
    // The caller must hold m_Mutex. The early exits still count the item, so a batch with unmapped
    // IDs or unreadable files can reach its full progress.
    FileObjectIdentifier id;
    if (!m_Remapper->InstanceIDToFileObjectIdentifier(instanceID, id) || id.serializedFileIndex == -1)
    {
        if (progress != nullptr)
            progress->ItemProcessed();
        return nullptr;
    }
    SerializedFile* file = GetSerializedFile(id.serializedFileIndex);
    if (file == nullptr)
    {
        if (progress != nullptr)
            progress->ItemProcessed();
        return nullptr;
    }
    if (onDemand)
    {
        // Recorded before the read so that the running batch, which may reach the same ID later in
        // its list, skips it and does not read it twice.
        Mutex::AutoLock integration(m_IntegrationMutex);
        m_OnDemand.insert(instanceID);
    }
    ActiveFileScope scope(m_ActiveFiles, id.serializedFileIndex);
    return ReadIntoActivationQueue(*file, id.pathID, instanceID, persistent, progress);
}

// Reads one object on the loading thread and hands it over in stages: queue the entry, read, store
// the result, run the threaded awake, then mark it complete. The caller holds m_Mutex and has made
// the file active.
Object* PersistentManager::ReadIntoActivationQueue(SerializedFile& file, int pathID, int instanceID, bool persistent,
                                                   LoadProgress* progress)
{
    // Queued before the read, so objects that this one pulls in line up behind it. The pointer
    // stays valid because list nodes do not move and integration does not remove an entry that is
    // incomplete.
    ActivationEntry* entry = AddToActivationQueue(instanceID);
    Object* object = nullptr;
    const TypeTree* tree = nullptr;
    bool safe = false;
    file.ReadObject(pathID, instanceID, kCreateObjectFromNonMainThread, persistent, &tree, &safe, &object);
    if (progress != nullptr)
        progress->ItemProcessed();
    {
        // The entry's fields are read by the main thread under the integration mutex.
        Mutex::AutoLock integration(m_IntegrationMutex);
        entry->object = object;
        entry->typeTree = tree;
        entry->safeLoaded = safe;
    }
    // Runs without the integration mutex, leaving the main thread free to work on completed
    // entries at the front.
    if (object != nullptr)
        object->AwakeFromLoadThreaded();
    Mutex::AutoLock integration(m_IntegrationMutex);
    // Set last, and for a null object too, so that a failed read does not block the queue. Once
    // the lock is released the main thread may erase the entry, so it must not be used afterwards.
    entry->completedThreadAwake = true;
    return object;
}

bool PersistentManager::IsReadOnDemand(int instanceID)
{
    Mutex::AutoLock integration(m_IntegrationMutex);
    return m_OnDemand.count(instanceID) != 0;
}

Object* PersistentManager::ReadObjectThreaded(int instanceID)
{
    Mutex::AutoLock lock(m_Mutex);
    if (Object* queued = FindInActivationQueue(instanceID))
        return queued;
    // An ID inside the preallocated range belongs to the scene being read and is not persistent,
    // which matches the !sceneFlag passed by LoadFileCompletelyThreaded.
    return ReadObjectThreadedLocked(instanceID, !m_Remapper->IsInPreallocatedRange(instanceID), nullptr, true);
}

void PersistentManager::LoadObjectsThreaded(const int* instanceIDs, int count, LoadProgress* progress)
{
    if (count <= 0)
        return;
    Mutex::AutoLock lock(m_Mutex);
    // Works on a copy because the check below overwrites IDs that need no reading with 0, and the
    // caller's array is const.
    std::vector<int> ids(instanceIDs, instanceIDs + count);
    CheckInstanceIDsLoaded(ids.data(), count);
    for (int id : ids)
    {
        // Asked again for each ID because an earlier read in this loop may have pulled in a later
        // one on demand.
        if (id == 0 || IsReadOnDemand(id))
        {
            if (progress != nullptr)
                progress->ItemProcessed();
            continue;
        }
        ReadObjectThreadedLocked(id, true, progress, false);
    }
    Mutex::AutoLock integration(m_IntegrationMutex);
    m_OnDemand.clear();
}

// Reads the listed objects of a file, or all it contains when pathIDs is null, and returns 0 on
// success and 1 on failure. instanceIDs receives one ID per path; outside scene loading, an ID
// already loaded or queued comes back as 0.
int PersistentManager::LoadFileCompletelyThreaded(const EngineString& path, std::vector<int>* pathIDs,
                                                  std::vector<int>* instanceIDs, bool sceneFlag, LoadProgress* progress)
{
    Mutex::AutoLock lock(m_Mutex);
    const int index = InsertPathNameToFileIndex(path, true);
    SerializedFile* file = index != -1 ? GetSerializedFile(index) : nullptr;
    if (file == nullptr)
        return 1;

    std::vector<int> allPathIDs;
    if (pathIDs == nullptr)
    {
        file->CollectPathIDs(allPathIDs);
        pathIDs = &allPathIDs;
        // The total grows just for a list collected here; a caller that supplies pathIDs has to
        // count them itself.
        if (progress != nullptr)
            progress->totalItems += float(allPathIDs.size());
    }
    const std::vector<int>& paths = *pathIDs;
    std::vector<int> localIDs;
    std::vector<int>& ids = instanceIDs != nullptr ? *instanceIDs : localIDs;
    ids.assign(paths.size(), 0);

    if (sceneFlag)
    {
        // Scene IDs are start + 2 x pathID: a negative path ID would fall onto other objects' IDs and
        // a huge one would overflow, so such a file is refused.
        int largest = 0;
        for (int p : paths)
            largest = std::max(largest, p);
        const bool negative = std::any_of(paths.begin(), paths.end(), [](int p) { return p < 0; });
        // Computed in 64 bits so that the limit test itself cannot overflow. With a highest ID of
        // 10000, start is 10002 and path IDs 1, 2 and 5 become 10004, 10006 and 10012.
        const long long start = (long long)m_Remapper->m_HighestInstanceID + 2;
        if (negative || start + 2LL * largest > INT_MAX)
        {
            ReportCorrupted(RemapToAbsolutePath(path));
            return 1;
        }
        // The range must be in place before the first read, since ReadObjectThreaded asks the
        // remapper about it while objects load.
        m_Remapper->m_PreallocatedStart = int(start);
        m_Remapper->m_PreallocatedEnd = int(start + 2LL * largest);
        m_Remapper->m_PreallocatedFileIndex = index;
        // Reserves the range: after the example ending at 10012, the next scene would start at
        // 10014.
        m_Remapper->m_HighestInstanceID = m_Remapper->m_PreallocatedEnd;
        for (size_t i = 0; i < paths.size(); ++i)
            ids[i] = int(start) + 2 * paths[i];
    }
    else
    {
        for (size_t i = 0; i < paths.size(); ++i)
            ids[i] = m_Remapper->GetOrCreateInstanceID(FileObjectIdentifier(index, paths[i]));
        CheckInstanceIDsLoaded(ids.data(), int(ids.size()));
    }

    {
        // One scope serves the whole loop; an on-demand read inside it pushes its own file and
        // restores this one.
        ActiveFileScope scope(m_ActiveFiles, index);
        for (size_t i = 0; i < paths.size(); ++i)
        {
            const int id = ids[i];
            if (id == 0 || IsReadOnDemand(id))
            {
                if (progress != nullptr)
                    progress->ItemProcessed();
                continue;
            }
            ReadIntoActivationQueue(*file, paths[i], id, !sceneFlag, progress);
        }
    }
    {
        Mutex::AutoLock integration(m_IntegrationMutex);
        m_OnDemand.clear();
    }
    if (sceneFlag)
    {
        // The remapper has a single set of these fields, so the range describes one scene at a
        // time and is withdrawn as soon as its reads are over.
        m_Remapper->m_PreallocatedStart = 0;
        m_Remapper->m_PreallocatedEnd = 0;
        m_Remapper->m_PreallocatedFileIndex = -1;
    }
    return 0;
}

// Opens the queue to the main thread and blocks until it is drained. The caller must not hold
// m_Mutex: an awaking object may call ReadObject on the main thread, which needs that lock, and
// neither thread could go on.
void PersistentManager::AllowIntegrationAndWait()
{
    void (*listener)(void* user);
    void* user;
    {
        Mutex::AutoLock integration(m_IntegrationMutex);
        m_AllowIntegration = true;
        listener = m_IntegrationAllowedListener;
        user = m_IntegrationAllowedUser;
    }
    // Called without the mutex, so a listener may query the queue or start integration without
    // blocking on a lock held here.
    if (listener != nullptr)
        listener(user);
    Mutex::AutoLock integration(m_IntegrationMutex);
    // The count is tested again after each wake-up or timeout, and an empty queue does not wait at
    // all. It drops before the last object is awakened, so that awake may still be running on
    // return.
    while (m_ActivationCount != 0)
        m_ActivationQueueEmptied.WaitFor(m_IntegrationMutex, kIntegrationPollSeconds);
    m_AllowIntegration = false;
}

void PersistentManager::SetIntegrationAllowedListener(void (*listener)(void* user), void* user)
{
    Mutex::AutoLock integration(m_IntegrationMutex);
    m_IntegrationAllowedListener = listener;
    m_IntegrationAllowedUser = user;
}

void PersistentManager::RemoveIntegrationAllowedListener(void* user)
{
    Mutex::AutoLock integration(m_IntegrationMutex);
    // An owner can remove just its own registration; if another has registered since, the call has
    // no effect.
    if (m_IntegrationAllowedUser != user)
        return;
    m_IntegrationAllowedListener = nullptr;
    m_IntegrationAllowedUser = nullptr;
}

// ------------------------------------------------------------------ activation queue

ActivationEntry* PersistentManager::AddToActivationQueue(int instanceID)
{
    Mutex::AutoLock integration(m_IntegrationMutex);
    m_Activation.emplace_back();
    m_Activation.back().instanceID = instanceID;
    // The count mirrors the list size and has to change under the same lock as the list, since the
    // waiting loader looks at the count alone.
    ++m_ActivationCount;
    return &m_Activation.back();
}

// Null means either that the ID is not queued or that its object has not been read yet;
// IsInActivationQueue tells the two apart.
Object* PersistentManager::FindInActivationQueue(int instanceID)
{
    PROFILER_AUTO_THREAD_SAFE(gFindInActivationQueue, nullptr);
    Mutex::AutoLock integration(m_IntegrationMutex);
    for (const ActivationEntry& entry : m_Activation)
        if (entry.instanceID == instanceID)
            return entry.object;
    return nullptr;
}

bool PersistentManager::IsInActivationQueue(int instanceID)
{
    Mutex::AutoLock integration(m_IntegrationMutex);
    for (const ActivationEntry& entry : m_Activation)
        if (entry.instanceID == instanceID)
            return true;
    // Also true for an object read on demand during the current batch, even if it has left the
    // queue since.
    return m_OnDemand.count(instanceID) != 0;
}

bool PersistentManager::HasThreadedObjectsToIntegrate()
{
    Mutex::AutoLock integration(m_IntegrationMutex);
    return m_ActivationCount != 0;
}

bool PersistentManager::CanIntegrateThreadedObjects()
{
    Mutex::AutoLock integration(m_IntegrationMutex);
    return m_ActivationCount != 0 && m_AllowIntegration;
}

// Overwrites IDs that need no reading with 0 while keeping their positions: 12, 14, 16 with 14
// queued becomes 12, 0, 16. Callers skip the zeros, so the array stays parallel to their path
// list.
void PersistentManager::CheckInstanceIDsLoaded(int* instanceIDs, int count)
{
    {
        Mutex::AutoLock integration(m_IntegrationMutex);
        for (const ActivationEntry& entry : m_Activation)
            for (int i = 0; i < count; ++i)
                if (instanceIDs[i] == entry.instanceID)
                    instanceIDs[i] = 0;
    }
    // The integration mutex has been released by now, so the object creation lock is not nested
    // inside it here.
    LockObjectCreation();
    Object::CheckInstanceIDsLoaded(instanceIDs, count);
    UnlockObjectCreation();
}

// Takes one object out of the queue ahead of its turn, wherever it stands, and finishes its
// loading on the calling thread. It does not wait for an incomplete entry but reports an error and
// returns null.
Object* PersistentManager::LoadFromActivationQueue(int instanceID)
{
    PROFILER_AUTO_THREAD_SAFE(gFindInActivationQueue, nullptr);
    if (!m_IntegrationMutex.TryLock())
    {
        PROFILER_AUTO_THREAD_SAFE(gActivationQueueStalled, nullptr);
        m_IntegrationMutex.Lock();
    }
    auto it = std::find_if(m_Activation.begin(), m_Activation.end(),
                           [instanceID](const ActivationEntry& entry) { return entry.instanceID == instanceID; });
    if (it == m_Activation.end())
    {
        m_IntegrationMutex.Unlock();
        return nullptr;
    }
    if (!it->completedThreadAwake)
    {
        m_IntegrationMutex.Unlock();
        ErrorString("Internal thread activation error. Activating object that has not been fully thread loaded.");
        return nullptr;
    }
    Object* object = it->object;
    m_Activation.erase(it);
    if (--m_ActivationCount == 0)
        m_ActivationQueueEmptied.NotifyAll();
    // Registered under the same lock that removed the entry, which leaves no moment when a thread
    // taking this lock finds the object neither in the queue nor by its ID.
    if (object != nullptr)
        Object::RegisterInstanceID(object);
    // Released before the awake, which may ask the manager for further objects and should not hold
    // up the loading thread.
    m_IntegrationMutex.Unlock();
    if (object != nullptr)
        AwakeLoadedObject(*object, kDidLoadThreaded);
    return object;
}

// Finishes queued objects in order within a time budget. It gives up instead of waiting when the
// mutex is busy, so the main thread's frame does not stall on the loader.
void PersistentManager::IntegrateThreadedObjects(float seconds)
{
    if (!m_IntegrationMutex.TryLock())
        return;
    if (!m_AllowIntegration)
    {
        m_IntegrationMutex.Unlock();
        return;
    }
    const double start = GetTimeSinceStartup();
    while (!m_Activation.empty())
    {
        ActivationEntry& front = m_Activation.front();
        if (!front.completedThreadAwake)
        {
            ErrorString("Stalling Integration because ThreadAwake for object is not completed");
            // Later entries are not tried, as they may be complete while the object that requested
            // them is not; the order of the queue is kept.
            break;
        }
        // Copied out because pop_front destroys the entry that front refers to.
        Object* object = front.object;
        m_Activation.pop_front();
        if (--m_ActivationCount == 0)
            m_ActivationQueueEmptied.NotifyAll();
        if (object != nullptr)
            Object::RegisterInstanceID(object);
        m_IntegrationMutex.Unlock();
        if (object != nullptr)
            AwakeLoadedObject(*object, kDidLoadThreaded);
        // Returns directly, as the lock is not held at this point and the Unlock after the loop
        // must not run.
        if (!m_IntegrationMutex.TryLock())
            return;
        // Checked after an object is done, so one is integrated even with a budget of 0. With 0.01
        // seconds and objects of 0.004 each, the third ends at 0.012 and stops the loop.
        if (!m_AllowIntegration || GetTimeSinceStartup() - start > double(seconds))
            break;
    }
    m_IntegrationMutex.Unlock();
}

// Moves the whole queue out at once, dropping entries whose read gave no object. Neither
// completion nor m_AllowIntegration is checked, and clearing destroys entries that
// ReadIntoActivationQueue may still point to, so call it when no threaded read is running.
void PersistentManager::ExtractAwakeFromLoadQueue(AwakeFromLoadQueue& queue)
{
    Mutex::AutoLock integration(m_IntegrationMutex);
    queue.Reserve(unsigned(m_ActivationCount));
    for (const ActivationEntry& entry : m_Activation)
        if (entry.object != nullptr)
            queue.Add(*entry.object, entry.typeTree, entry.safeLoaded);
    m_Activation.clear();
    m_ActivationCount = 0;
    m_ActivationQueueEmptied.NotifyAll();
}

void PersistentManager::AwakeLoadedQueue(AwakeFromLoadQueue& queue) { queue.PersistentManagerAwakeFromLoad(kDidLoadThreaded); }

void PersistentManager::IntegrateAllThreadedObjects()
{
    AwakeFromLoadQueue queue;
    ExtractAwakeFromLoadQueue(queue);
    // Registration goes before any awake so that an object looking up another of the same batch by
    // ID can find it.
    queue.RegisterObjectInstanceIDs();
    queue.PersistentManagerAwakeFromLoad(kDidLoadThreaded);
}

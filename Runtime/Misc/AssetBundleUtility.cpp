// Sections: messages and helpers; the create request; creation from a stream, from
// memory and from a file; compatibility checks; loading; unloading.
#include "Runtime/Misc/AssetBundleUtility.h"
#include <cstring>
#include "PlatformDependent/CommonWebPlugin/FileStream.h"
#include "PlatformDependent/CommonWebPlugin/MemoryBlockTable.h"
#include "PlatformDependent/CommonWebPlugin/VornaWebStream.h"
#include "PlatformDependent/CommonWebPlugin/WebStreamHeader.h"
#include "PlatformDependent/Win/File.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Export/WWW.h"
#include "Runtime/Misc/WWWCached.h"
#include "Runtime/Misc/AssetBundleServices.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kSourceFile[] = "Runtime/Misc/AssetBundleUtility.cpp";
// A directory counts as a bundle when its first file name begins with one of these: "CAB-x1" is
// accepted, "level0" is not.
const char* const kBundleFilePrefixes[] = {"BuildPlayer-", "CustomAssetBundle", "CAB"};
// The fixed part of a bundle file's header read before its header size is known.
const int kBundleHeaderProbeSize = 43;
// Options of the serialized files read in place from a bundle file.
const int kBundleFileStreamOptions = 0x100;

// Callers pass their own __LINE__, so the logged position is the place of the failure and not this
// helper.
void LogBundleError(const EngineString& message, int line) { DebugStringToFile(message, 0, kSourceFile, line, kError); }
void LogBundleWarning(const EngineString& message, int line)
{
    DebugStringToFile(message, 0, kSourceFile, line, kScriptingWarning);
}

bool IsBundleFileName(const EngineString& name)
{
    for (const char* prefix : kBundleFilePrefixes)
        if (BeginsWith(name.c_str(), prefix))
            return true;
    return false;
}

// The names of the directory's files; false (logged) when the first one does not say
// that the files are a bundle.
template<class Entries>
bool CollectBundleFileNames(const Entries& entries, EngineStringVector& names)
{
    // The whole list is gathered before the test because callers open every file in it. An empty
    // directory fails like a wrong name, so after a true result names.front() exists.
    for (const auto& entry : entries)
        names.push_back(entry.name);
    if (!names.empty() && IsBundleFileName(names.front()))
        return true;
    LogBundleError("The vorna3d file is not a valid asset bundle.", __LINE__);
    return false;
}

// Closes the first count files of the list, which lets a failed open undo just the files that were
// opened before it.
void UnloadStreams(const EngineStringVector& names, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        GetPersistentManager().UnloadStream(names[i]);
}

// Opens every file with open(index) under the persistent manager's lock, so two bundles
// cannot open the same names at once. A name already loaded refuses the bundle; a file
// that cannot be opened closes those opened before it.
template<class OpenFile>
bool OpenBundleFiles(const EngineStringVector& names, const char* displayName, OpenFile open)
{
    PersistentManager& manager = GetPersistentManager();
    // The lock is held across both loops, and each way out below has to release it.
    manager.Lock();
    // All names are checked before the first file is opened, so a refusal here leaves nothing to
    // close.
    for (const EngineString& name : names)
        if (manager.IsFileLoaded(name))
        {
            manager.Unlock();
            LogBundleError(Format("The asset bundle '%s' can't be loaded because another asset bundle with the same files "
                                  "are already loaded",
                                  displayName), __LINE__);
            return false;
        }
    for (size_t i = 0; i < names.size(); ++i)
        if (!open(i))
        {
            // If open(2) fails, i is 2 and files 0 and 1 are closed. This happens before the
            // unlock, so no other bundle sees a half-opened set.
            UnloadStreams(names, i);
            manager.Unlock();
            LogBundleError(Format("The asset bundle '%s' can't be loaded because it was not built with the right version "
                                  "or build target.",
                                  displayName), __LINE__);
            return false;
        }
    manager.Unlock();
    return true;
}

// The bundle of the opened files: the AssetBundle of the first file, checked against the
// running layouts, or an empty one for a bundle of scenes. attach links the source.
template<class AttachSource>
AssetBundle* FinishBundle(const EngineStringVector& names, const char* displayName, AttachSource attach)
{
    // Needs a list that is not empty and whose files are already open; both callers get that from
    // CollectBundleFileNames and OpenBundleFiles.
    AssetBundle* bundle = FindAssetBundleInFile(names.front());
    if (bundle == nullptr)
    {
        // Produced with a new runtime instance ID.
        Object* made = Object::Produce(CLASS_AssetBundle, 0, MemLabelId(kMemBaseObjectId), kCreateObjectDefault);
        bundle = dynamic_cast<AssetBundle*>(made);
        if (bundle == nullptr)
        {
            // The produced object can be of another type, a placeholder for example. It is deleted
            // and all files are closed, because no bundle exists that could close them later.
            AssertString("AssetBundle is not registered");
            DeleteObjectWithLabelLocked(made);
            UnloadStreams(names, names.size());
            return nullptr;
        }
        bundle->Reset();
        attach(*bundle);
        bundle->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        return bundle;
    }
    // Both checks run and keep their results before either is acted on, so one load attempt
    // reports class and script mismatches together.
    const bool classesMatch = CheckClassCompatibility(*bundle);
    const bool scriptsMatch = CheckScriptCompatibility(*bundle);
    // The source is attached even to a bundle about to be rejected: UnloadAssetBundle takes the
    // file names from it and, without a source, would return early and leave the files open.
    attach(*bundle);
    if (!classesMatch)
        LogBundleError(Format("The asset bundle '%s' couldn't be loaded because it contains run-time classes of "
                              "incompatible version. Rebuild the AssetBundle to fix this error.",
                              displayName), __LINE__);
    if (!scriptsMatch)
        LogBundleError(Format("The asset bundle '%s' couldn't be loaded because it references scripts that are not "
                              "compatible with the currently loaded ones. Rebuild the AssetBundle to fix this error.",
                              displayName), __LINE__);
    if (classesMatch && scriptsMatch)
        return bundle;
    UnloadAssetBundle(*bundle, true);
    return nullptr;
}
}

// ------------------------------------------------------------------ the create request

AssetBundleCreateRequest::AssetBundleCreateRequest() : m_WebStream(nullptr), m_AssetBundleInstanceID(0) {}

AssetBundleCreateRequest::~AssetBundleCreateRequest()
{
    // This is the request's own reference. A bundle made from the stream retains it separately in
    // SetWebStream, so the bundle can outlive the request.
    if (m_WebStream != nullptr)
        m_WebStream->Release();
}

// Completes a request whose data was refused before a stream existed. The stored instance ID stays
// 0, meaning no bundle.
void AssetBundleCreateRequest::FinishWithoutStream()
{
    SetProgress(1.0f);
    SetDone();
}

// Only waits for the stream to finish. The bundle itself is made afterwards in
// IntegrateMainThread, since AssetBundle objects belong to the main thread.
void AssetBundleCreateRequest::Perform()
{
    if (m_WebStream != nullptr)
        m_WebStream->WaitUntilDone();
}

void AssetBundleCreateRequest::IntegrateMainThread()
{
    // Bytes from memory have no path or address to show in messages. A null or failed stream is
    // logged inside the call and gives null, and the request still completes.
    AssetBundle* bundle = ExtractAssetBundle(m_WebStream, "<unknown>");
    // The ID is kept instead of the pointer, so GetAssetBundle looks the object up afresh on each
    // call and does not hold on to a bundle that was unloaded meanwhile.
    m_AssetBundleInstanceID = bundle != nullptr ? bundle->GetInstanceID() : 0;
    SetProgress(1.0f);
    SetDone();
}

float AssetBundleCreateRequest::GetProgress()
{
    // Without a stream, or once done, the stored progress is final. Before that the stream is
    // polled and its value is copied into the operation.
    if (m_WebStream == nullptr || IsDone())
        return AsyncOperation::GetProgress();
    m_WebStream->UpdateProgress();
    const float progress = m_WebStream->GetProgress();
    SetProgress(progress);
    return progress;
}

AssetBundle* AssetBundleCreateRequest::GetAssetBundle() const { return InstanceIDToAssetBundle(m_AssetBundleInstanceID); }

// ------------------------------------------------------------------ creation

AssetBundle* FindAssetBundleInFile(const EngineString& fileName)
{
    PersistentManager* manager = GetPersistentManagerPtr();
    if (manager == nullptr)
        return nullptr;
    // The bundle object is looked for under path IDs 1 and 2 only. The class ID is compared first,
    // so an object of another class is not fetched.
    for (int pathID = 1; pathID <= 2; ++pathID)
        if (manager->GetClassIDFromPathAndFileID(fileName, pathID) == CLASS_AssetBundle)
            return InstanceIDToAssetBundle(manager->GetInstanceIDFromPathAndFileID(fileName, pathID));
    return nullptr;
}

AssetBundle* InstanceIDToAssetBundle(int instanceID)
{
    // A placeholder registered under the class ID is not an AssetBundle object.
    return dynamic_cast<AssetBundle*>(PPtrToObjectOfClass(instanceID, CLASS_AssetBundle));
}

AssetBundle* ExtractAssetBundle(VornaWebStream* stream, const char* displayName)
{
    FileStream* files = stream != nullptr ? stream->GetFileStream() : nullptr;
    if (files == nullptr)
    {
        LogBundleError("Failed to load asset bundle", __LINE__);
        return nullptr;
    }
    // The stream remembers the bundle made from it, so a second call returns the same object.
    // Without this test the files would be found already loaded and the call would be refused.
    if (AssetBundle* made = dynamic_cast<AssetBundle*>(Object::IDToPointer(stream->GetAssetBundleInstanceID())))
        return made;
    // A stream that failed (short data, CRC mismatch, damaged directory) holds only some
    // of its files: no bundle is made from it.
    if (stream->IsFailed())
    {
        LogBundleError(stream->GetError(), __LINE__);
        return nullptr;
    }
    // A copy of the directory, which the open callback indexes in the same order as the names.
    const FileStreamEntries entries = files->GetEntries();
    EngineStringVector names;
    if (!CollectBundleFileNames(entries, names))
        return nullptr;
    PersistentManager& manager = GetPersistentManager();
    auto open = [&](size_t i) {
        const FileStreamEntry& entry = entries[i];
        // The offsets are unsigned here but passed on as int. A start of 2147483648 would turn
        // negative in the cast, so the file is refused, and OpenBundleFiles then closes those
        // before it.
        if (entry.blocks == nullptr || entry.start > uint32_t(INT32_MAX) || entry.end > uint32_t(INT32_MAX))
            return false;
        unsigned char** blocks = const_cast<unsigned char**>(entry.blocks->GetBlocks());
        return manager.LoadMemoryBlockStream(entry.name, blocks, int(entry.start), int(entry.end));
    };
    if (!OpenBundleFiles(names, displayName, open))
        return nullptr;
    // Links both directions: the bundle keeps the stream whose blocks back its files, and the
    // stream keeps the bundle's ID for the early return above.
    return FinishBundle(names, displayName, [stream](AssetBundle& bundle) {
        bundle.SetWebStream(stream);
        stream->SetAssetBundleInstanceID(bundle.GetInstanceID());
    });
}

AssetBundle* ExtractAssetBundleFromWWW(WWW* request)
{
    if (request == nullptr || !request->HasDownloadedOrMayBlock())
        return nullptr;
    // From here the download is complete, so the type and the stream are read in their final
    // state.
    request->BlockUntilDone();
    // A cached request supplies its bundle itself, so it does not go through the stream path
    // below.
    if (request->GetType() == WWW::kTypeCached)
        return static_cast<WWWCached*>(request)->GetAssetBundle();
    // The address is used as the display name in log messages, so credentials in it are masked
    // first.
    return ExtractAssetBundle(request->GetWebStream(), MaskURLCredentials(request->GetUrl()).c_str());
}

AssetBundleCreateRequest* CreateAssetBundleFromMemory(const void* bytes, size_t size)
{
    AssetBundleCreateRequest* request = new AssetBundleCreateRequest();
    const uint8_t* begin = static_cast<const uint8_t*>(bytes);
    WebStreamHeader header;
    // Null bytes are treated as an incomplete header, so they are logged and the caller still gets
    // a finished request instead of a null pointer.
    const int result =
        begin != nullptr ? ParseWebStreamHeader(header, begin, begin + size) : int(kWebStreamHeaderIncomplete);
    if (result != kWebStreamHeaderValid)
    {
        LogBundleError(result == kWebStreamHeaderIncomplete ? "Asset bundle is incomplete" : "Error parsing asset bundle",
                       __LINE__);
        request->FinishWithoutStream();
        return request;
    }
    VornaWebStream* stream = VornaWebStream::Create(nullptr, 0, 0);
    const PreloadQueueServices& queue = GetPreloadQueueServices();
    if (queue.getThreadPriority != nullptr)
        stream->SetThreadPriority(ThreadPriority(queue.getThreadPriority()));
    stream->Retain();
    request->m_WebStream = stream;
    stream->FeedDownloadedData(begin, size, true);
    // The stream is stored in the request and fed before queueing, because Perform may start as
    // soon as the request is in the queue and waits on that stream.
    if (!AddToPreloadQueue(*request))
    {
        // No background loader: the request completes here.
        request->Perform();
        request->IntegrateMainThread();
    }
    return request;
}

namespace
{
void AddBundleFileEntry(void* userData, const char* name, uint32_t start, uint32_t end)
{
    AssetBundleFileEntry entry;
    entry.name = name;
    entry.offset = start;
    // The directory gives start and end, while the entry keeps a size: start 100 and end 340
    // become offset 100 and size 240. The offset is still relative and is made absolute by
    // ReadBundleFileDirectory.
    entry.size = end - start;
    static_cast<AssetBundleFileEntries*>(userData)->push_back(entry);
}

// Reads the header and the directory of a stored bundle file: the directory's entries
// with absolute offsets. False (logged as the case requires) on any failure.
bool ReadBundleFileDirectory(const EngineString& path, AssetBundleFileEntries& entries)
{
    File file;
    uint8_t probe[kBundleHeaderProbeSize];
    if (!file.Open(path, kReadPermission) || file.Read(probe, kBundleHeaderProbeSize) != kBundleHeaderProbeSize)
    {
        LogBundleError("Error while reading asset bundle header!", __LINE__);
        return false;
    }
    const uint8_t* cursor = probe;
    const uint8_t* probeEnd = probe + kBundleHeaderProbeSize;
    EngineString signature;
    // Without a terminator in the 43 bytes, the signature becomes the probe's text, bounded by
    // strnlen. It cannot match then, but the message can still show what was found.
    if (!ReadNulString(probeEnd, signature, cursor))
        signature.assign(reinterpret_cast<const char*>(probe), strnlen(reinterpret_cast<const char*>(probe), sizeof(probe)));
    if (signature != "VornaRaw")
    {
        LogBundleError(Format("This asset bundle was not created with UncompressedAssetBundle flag, expected id "
                              "'VornaRaw', got '%s'",
                              signature.c_str()), __LINE__);
        return false;
    }
    uint32_t version = 0, keptValue = 0, headerSize = 0, levelsNeeded = 0, levelCount = 0;
    EngineString firstVersion, secondVersion;
    // The whole prefix has to fit in the probe: 9 bytes of signature, 4 of version and 16 for the
    // last four numbers leave 14 for the two version strings with their terminators. Longer
    // strings make a read fail.
    if (!ReadBigEndian32(cursor, probeEnd, version) || !ReadNulString(probeEnd, firstVersion, cursor) ||
        !ReadNulString(probeEnd, secondVersion, cursor) || !ReadBigEndian32(cursor, probeEnd, keptValue) ||
        !ReadBigEndian32(cursor, probeEnd, headerSize) || !ReadBigEndian32(cursor, probeEnd, levelsNeeded) ||
        !ReadBigEndian32(cursor, probeEnd, levelCount))
        return false;

    // The rest of the header: the level table, the complete file size and the directory
    // size, all within header size bytes, which the file must hold.
    const uint64_t fileLength = uint64_t(GetFileLength(path));
    const size_t tableAt = size_t(cursor - probe);
    // Each level takes 8 bytes and the two sizes after the table take 8 more: with the table at 40
    // and one level, the header needs at least 40 + 8 + 8 = 56 bytes. The sum is 64-bit because
    // levelCount * 8 can exceed 32 bits.
    if (headerSize > fileLength || uint64_t(tableAt) + uint64_t(levelCount) * 8 + 8 > headerSize)
        return false;
    std::vector<uint8_t> headerBytes(headerSize);
    if (file.ReadAt(0, headerBytes.data(), int(headerSize)) != int(headerSize))
        return false;
    const uint8_t* at = headerBytes.data() + tableAt + size_t(levelCount) * 8;
    const uint8_t* headerEnd = headerBytes.data() + headerBytes.size();
    uint32_t completeFileSize = 0, directorySize = 0;
    if (!ReadBigEndian32(at, headerEnd, completeFileSize) || !ReadBigEndian32(at, headerEnd, directorySize))
        return false;

    // A directory that would run past the end of the file gets an empty buffer, so a damaged size
    // does not cause a huge allocation; the same test below then sets ok to false.
    std::vector<uint8_t> directory(uint64_t(headerSize) + directorySize <= fileLength ? directorySize : 0);
    bool ok = uint64_t(headerSize) + directorySize <= fileLength &&
              (directorySize == 0 || file.ReadAt(headerSize, directory.data(), int(directorySize)) == int(directorySize));
    entries.clear();
    // Parsing is skipped when the read failed, since the buffer would not hold the directory.
    ok = ok && ParseWebStreamDirectory(directory.data(), directory.size(), &AddBundleFileEntry, &entries);
    // Offsets count from the end of the header: with a header of 60 bytes, 100 becomes 160. The
    // test comes before the addition because a wrapped uint32_t would look like a valid small
    // offset.
    for (AssetBundleFileEntry& entry : entries)
    {
        ok = ok && entry.offset <= UINT32_MAX - headerSize;
        entry.offset += headerSize;
    }
    if (!ok)
    {
        LogBundleError("Failed to parsed asset bundle header", __LINE__);
        return false;
    }
    return true;
}
}

AssetBundle* CreateAssetBundleFromFile(const EngineString& path)
{
    AssetBundleFileEntries entries;
    if (!ReadBundleFileDirectory(path, entries))
        return nullptr;
    EngineStringVector names;
    if (!CollectBundleFileNames(entries, names))
        return nullptr;
    PersistentManager& manager = GetPersistentManager();
    // The files are read in place from the one bundle file, each at its own offset. The offset is
    // passed as int, so one above 2147483647 counts as a failed open.
    auto open = [&](size_t i) {
        return entries[i].offset <= uint32_t(INT32_MAX) &&
               manager.LoadStreamAtOffset(entries[i].name, path, kBundleFileStreamOptions, int(entries[i].offset));
    };
    if (!OpenBundleFiles(names, path.c_str(), open))
        return nullptr;
    // Unlike a stream, the file path keeps no link back to the bundle. A second call for the same
    // path is refused by OpenBundleFiles while the files are loaded.
    return FinishBundle(names, path.c_str(), [&entries](AssetBundle& bundle) { bundle.SetBundleFileEntries(entries); });
}

// ------------------------------------------------------------------ compatibility

bool CheckClassCompatibility(AssetBundle& bundle)
{
    const AssetBundleServices& services = GetAssetBundleServices();
    bool compatible = true;
    for (const AssetBundle::ClassHash& stored : bundle.m_ClassCompatibility)
    {
        const unsigned int supported =
            services.getRuntimeClassHash != nullptr ? services.getRuntimeClassHash(stored.first) : 0u;
        // Zero means the build lists no hash for the class, which is no reason to refuse it. With
        // supported 5, a stored 5 passes and a stored 9 is logged. The loop goes on, so all
        // mismatches are reported.
        if (supported == 0 || supported == stored.second)
            continue;
        LogBundleWarning(Format("AssetBundle loading failed because the %s class serialization hash does not match. "
                                "Supported: %08x, loading: %08x\n",
                                Object::ClassIDToString(stored.first).c_str(), supported, stored.second), __LINE__);
        compatible = false;
    }
    return compatible;
}

bool CheckScriptCompatibility(AssetBundle& bundle)
{
    const AssetBundleServices& services = GetAssetBundleServices();
    if (services.findLoadedScript == nullptr)
        return true;
    bool compatible = true;
    for (const AssetBundleScriptInfo& stored : bundle.m_ScriptCompatibility)
    {
        unsigned int supported = 0;
        EngineString fullName;
        // A script that is not loaded has nothing to conflict with and is passed over; only a
        // loaded script with a different hash makes the bundle incompatible.
        if (!services.findLoadedScript(stored.className, stored.nameSpace, stored.assemblyName, supported, fullName) ||
            supported == stored.hash)
            continue;
        LogBundleWarning(Format("AssetBundle loading failed because the %s script serialization hash does not match. "
                                "Supported: %08x, loading: %08x\n",
                                fullName.c_str(), supported, stored.hash), __LINE__);
        compatible = false;
    }
    return compatible;
}

// ------------------------------------------------------------------ loading

bool CheckAssetPreloadRange(const AssetBundle& bundle, int index, int size)
{
    if (bundle.IsValidPreloadRange(index, size))
        return true;
    // The three numbers are logged because they come from the bundle's data: index 9 and size 2
    // against 10 entries shows at once which end is exceeded.
    LogBundleError(Format("The asset bundle '%s' has a preload range (index %d, size %d) outside its preload table "
                          "of %d entries.",
                          bundle.GetName(), index, size, int(bundle.m_PreloadTable.size())), __LINE__);
    return false;
}

bool PreloadAssetRange(AssetBundle& bundle, int index, int size)
{
    // Must come before the loop, which indexes the table without further tests. A range of size 0
    // passes and loads nothing.
    if (!CheckAssetPreloadRange(bundle, index, size))
        return false;
    for (int i = index; i < index + size; ++i)
    {
        const int instanceID = bundle.m_PreloadTable[size_t(i)].GetInstanceID();
        // Empty slots and objects already in memory are skipped, so assets that share dependencies
        // do not read them again.
        if (instanceID != 0 && Object::IDToPointer(instanceID) == nullptr)
            ReadObjectFromPersistentManager(instanceID);
    }
    return true;
}

namespace
{
// Adapts the class test to the ResourceTypeTest form; context points to the class ID, which is a
// local of LoadAssetsOfType and lives until the search returns.
bool IsOfClassID(Object& object, const void* classID)
{
    return object.IsDerivedFrom(*static_cast<const int*>(classID));
}
}

void LoadAssetsOfType(AssetBundle& bundle, const AssetBundle::AssetRange& range, int classID,
                      AssetBundleLoadResults& results, bool firstOnly)
{
    LoadAssetsMatching(bundle, range, &IsOfClassID, &classID, results, firstOnly);
}

// Walks the range in name order and offers each asset, then its components, to the test. An asset
// can give two results, itself and its first matching component, unless firstOnly stops the search
// at the first one.
void LoadAssetsMatching(AssetBundle& bundle, const AssetBundle::AssetRange& range, ResourceTypeTest* test,
                        const void* context, AssetBundleLoadResults& results, bool firstOnly)
{
    for (AssetBundle::AssetMap::const_iterator it = range.first; it != range.second; ++it)
    {
        const AssetBundle::AssetInfo& info = it->second;
        // The object is needed before it can be tested, so it is resolved even when it does not
        // match. The preload range is read only after a match.
        Object* object = PPtrToObject(info.asset.GetInstanceID());
        if (object == nullptr)
            continue;
        if (test(*object, context))
        {
            // The result is not checked: a bad range is logged by the call, and the object is
            // still returned.
            PreloadAssetRange(bundle, info.preloadIndex, info.preloadSize);
            results.push_back(object);
            if (firstOnly)
                return;
        }
        // Lets a caller ask for a component type by the name of the GameObject that carries it.
        Vorna::GameObject* gameObject = DynamicObjectCast<Vorna::GameObject>(object);
        if (gameObject == nullptr)
            continue;
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            Vorna::Component* component = gameObject->GetComponentPtrAtIndex(i);
            if (component == nullptr || !test(*component, context))
                continue;
            PreloadAssetRange(bundle, info.preloadIndex, info.preloadSize);
            results.push_back(component);
            if (firstOnly)
                return;
            // One component per GameObject is enough, so a second one that matches is not added.
            break;
        }
    }
}

Object* LoadAssetFromBundle(AssetBundle& bundle, const EngineString& name, int classID)
{
    // With firstOnly set, the list holds at most one object. Among equal names, the first stored
    // entry with a match wins.
    AssetBundleLoadResults results;
    LoadAssetsOfType(bundle, bundle.LookupAssetName(name), classID, results, true);
    return results.empty() ? nullptr : results.front();
}

void LoadAllAssetsFromBundle(AssetBundle& bundle, int classID, AssetBundleLoadResults& results)
{
    LoadAssetsOfType(bundle, bundle.GetAllAssets(), classID, results, false);
}

Object* GetAssetBundleMainAsset(AssetBundle& bundle)
{
    // The objects the main asset depends on are read before the asset itself is resolved. Version
    // 1 data has the range 0, 0, so this step then loads nothing.
    PreloadAssetRange(bundle, bundle.m_MainAsset.preloadIndex, bundle.m_MainAsset.preloadSize);
    return PPtrToObject(bundle.m_MainAsset.asset.GetInstanceID());
}

// ------------------------------------------------------------------ unloading

void UnloadAssetBundle(AssetBundle& bundle, bool unloadAllLoadedObjects)
{
    const AssetBundleServices& services = GetAssetBundleServices();
    // Taken before the bundle's state is read and released on both ways out; a return added
    // between them must release it too.
    if (services.lockPreloading != nullptr)
        services.lockPreloading();
    // A copy, so the names remain usable in both loops while the objects of the files are being
    // removed.
    const EngineStringVector names = bundle.GetFileNames();
    if (names.empty())
    {
        // Its files went with an earlier unload: nothing is left to detach or delete.
        LogBundleError("Resource file has already been unloaded.", __LINE__);
        if (services.unlockPreloading != nullptr)
            services.unlockPreloading();
        return;
    }
    // Saved now because the ID is needed in each pass and for the final unload.
    const int bundleID = bundle.GetInstanceID();
    PersistentManager& manager = GetPersistentManager();
    for (const EngineString& name : names)
    {
        if (unloadAllLoadedObjects)
        {
            // The IDs are collected into a separate set first, so deleting objects does not
            // disturb the list being walked.
            std::set<int> loaded;
            manager.GetLoadedInstanceIDsAtPath(name, loaded);
            // The bundle itself goes last: it owns the stream whose blocks back its files.
            loaded.erase(bundleID);
            LockObjectCreation();
            for (int instanceID : loaded)
                DeleteObjectWithLabel(Object::IDToPointer(instanceID));
            UnlockObjectCreation();
        }
        // Runs for both modes. With unloadAllLoadedObjects false, the objects already loaded stay
        // alive and only lose their tie to the file.
        manager.RemoveObjectsFromPath(name);
    }
    // A separate loop, so no stream is closed until the objects of every file have been handled.
    for (const EngineString& name : names)
        manager.UnloadStream(name);
    // The bundle object goes in both modes. Its destructor releases the web stream, so this has to
    // follow the closing of the files that read from the stream's blocks.
    UnloadObjectWithInstanceID(bundleID);
    if (services.unlockPreloading != nullptr)
        services.unlockPreloading();
}

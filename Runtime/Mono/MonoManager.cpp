// MonoManager. Sections: construction and lookup; assembly loading; class tables; the
// log hook; platform assemblies; class registration.
#include "Runtime/Mono/MonoManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include "PlatformDependent/Win/File.h"
#include "PlatformDependent/Win/MonoLoader.h"
#include "PlatformDependent/Win/SpecialFolders.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/NativePlugins.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/AssemblyImageCheck.h"
#include "Runtime/Mono/MonoDomainStartup.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Mono/MonoStackTraceText.h"
#include "Runtime/Scripting/ScriptingProfilerServices.h"
#include "Runtime/Scripting/LogMonoException.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Scripting/ScriptLogCallback.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(MonoManager)

namespace
{
// The vtable table of the manager that loaded the assemblies last, read when wrappers are
// created without a manager reference. Only that manager takes it away again: another one made
// in the same process (a described manager that a data-folder writer stores) leaves it alone.
MonoVTable* const* gScriptingClassVTables = nullptr;
size_t gScriptingClassVTableCount = 0;
const MonoManager* gScriptingClassVTablesOwner = nullptr;

// Changes owner, pointer and count together, so that a null table always comes with no owner and a
// count of 0. The table is not copied: the pointer refers to the owner's vector and has to be set
// again whenever that vector may have moved.
void SetGlobalVTables(const MonoManager* owner, MonoVTable* const* vtables, size_t count)
{
    gScriptingClassVTablesOwner = vtables != nullptr ? owner : nullptr;
    gScriptingClassVTables = vtables;
    gScriptingClassVTableCount = vtables != nullptr ? count : 0;
}

void ClearGlobalVTablesOf(const MonoManager* owner)
{
    if (gScriptingClassVTablesOwner == owner)
        SetGlobalVTables(nullptr, nullptr, 0);
}


// Whether an assembly file stands at the path: anything but a folder counts, so that a FIFO,
// device or link loop in place of an assembly is refused by the load with its error instead
// of being passed over as missing.
bool IsAssemblyFilePresent(const EngineString& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) == 0)
        return !S_ISDIR(st.st_mode);
    // stat follows links, so a link cycle fails with ELOOP and still counts as present; other
    // errors, such as a missing file, count as absent.
    return errno == ELOOP;
}

// Relative paths ("Managed/...") are taken from the engine's current directory, which
// start-up sets to the data folder.
EngineString MakeAbsolute(const EngineString& path)
{
    return PathToAbsolutePath(path);
}

typedef std::vector<char, stl_allocator<char, kMemMonoId> > FileBytes;

// The whole file; false when it is not a regular file (a FIFO or device is never waited on),
// cannot be read, or does not fit the runtime's 32-bit sizes.
bool ReadWholeFile(const EngineString& path, FileBytes& bytes)
{
    // The INT_MAX limit keeps the later casts of the size to uint32_t and int lossless.
    return ReadRegularFile(path, INT_MAX, bytes) == kRegularFileOK;
}

// Loads one assembly from a path relative to the current directory into the current domain.
MonoAssembly* LoadAssemblyFromFile(const EngineString& relativePath)
{
    EngineString absolutePath = MakeAbsolute(relativePath);
    FileBytes data;
    // Nothing is logged here for an unreadable file; ReloadAssembly reports every wanted assembly
    // whose image is null.
    if (!ReadWholeFile(absolutePath, data))
        return nullptr;
    // The runtime opens the assembly's native image ("<assembly>.so" beside it) itself as it
    // loads the assembly, with an open that waits on a FIFO: an image in that place that is not
    // a regular file fails the assembly instead (a missing one is the usual case).
    const EngineString nativeImage = absolutePath + ".so";
    const RegularFileResult imageResult = FindRegularFile(nativeImage);
    if (imageResult == kRegularFileNotRegular)
    {
        ErrorString(Format("The native image '%s' is not used: %s; its assembly is not loaded.", nativeImage.c_str(),
                           DescribeRegularFileResult(imageResult)));
        return nullptr;
    }
    MonoImageOpenStatus status = MONO_IMAGE_OK;
    // The runtime trusts the image's metadata (this one offers no metadata verifier): a file
    // that is not a well-formed image is refused before it is handed over.
    const bool wellFormed = CheckAssemblyImage(reinterpret_cast<const unsigned char*>(data.data()), data.size()) == nullptr;
    // The argument 1 makes Mono copy the bytes, since the local buffer is freed on return. The
    // absolute path becomes the image's name.
    MonoImage* image = !wellFormed ? nullptr
                                   : mono_image_open_from_data_with_name(data.data(), uint32_t(data.size()), 1, &status,
                                                                         0, absolutePath.c_str());
    // Both tests are needed: a file refused by the check above never reaches Mono, so its status
    // is still MONO_IMAGE_OK and only the null image shows the failure.
    if (status != MONO_IMAGE_OK || image == nullptr)
    {
        ErrorString(Format("Failed loading assembly %s\n", absolutePath.c_str()));
        return nullptr;
    }
    FileBytes symbols;
    // Symbols are optional. For "Managed/Game.dll" the file is "Managed/Game.dll.mdb"; when it is
    // missing or empty, the assembly loads without them.
    if (ReadWholeFile(MakeAbsolute(relativePath + ".mdb"), symbols) && !symbols.empty())
        mono_debug_open_image_from_memory(image, reinterpret_cast<const mono_byte*>(symbols.data()), int(symbols.size()));

    LogPrintf("Loading %s into Vorna Child Domain\n", absolutePath.c_str());
    MonoAssembly* assembly = mono_assembly_load_from_full(image, absolutePath.c_str(), &status, 0);
    if (assembly == nullptr)
    {
        ErrorString(Format("Failed loading assembly '%s'\n", relativePath.c_str()));
        return nullptr;
    }
    return assembly;
}

EngineString ManagedPath(const EngineString& name)
{
    return "Managed/" + name;
}
}

// ---- construction and lookup

MonoManager::MonoManager(MemLabelId label, ObjectCreationMode mode)
    : ScriptingManager(label, mode, this, VORNA_NEW(MonoMethodFactory, kMemScriptManager)())
{
    // Its own tables start empty; the process's wrapper vtables stay with the manager that
    // loaded the assemblies.
    // Libraries that scripts import are looked for in the game's plug-in folders.
    if (mono_set_find_plugin_callback != nullptr)
        mono_set_find_plugin_callback(&FindAndLoadPlugin);
}

MonoManager::~MonoManager()
{
    // The hook looks up classes through the manager, so it goes before the images and tables it
    // would search.
    SetLogPreprocessHook(nullptr);
    // Has to happen before the members are destroyed, because the global pointer may refer to this
    // manager's vtable vector.
    ClearGlobalVTablesOf(this);
    GetScriptingTypeTable().Clear();
    GetScriptingMethodTable().Clear();
}

MonoClass* MonoManager::FindClass(const char* name, const char* nameSpace)
{
    if (MonoClass* klass = mono_class_from_name(mono_get_corlib(), nameSpace, name))
        return klass;
    // Slots of assemblies that were skipped or failed to load are null. The first hit wins, so a
    // class in the engine image hides one of the same full name in a game assembly.
    for (MonoImage* image : m_AssemblyImages)
        if (MonoClass* klass = image != nullptr ? mono_class_from_name(image, nameSpace, name) : nullptr)
            return klass;
    return nullptr;
}

MonoImage* MonoManager::GetAssemblyImage(int index) const
{
    // The image list can be shorter than the name list, because LoadAssemblies grows it only up to
    // the last wanted assembly.
    return index >= 0 && size_t(index) < m_AssemblyImages.size() ? m_AssemblyImages[index] : nullptr;
}

MonoClass* MonoManager::GetEngineClass(const char* name, bool quiet)
{
    return GetEngineClassFromImage(GetAssemblyImage(kEngineAssembly), name, quiet);
}

MonoMethod* MonoManager::GetEngineMethod(const char* className, const char* methodName)
{
    // Unlike GetEngineClass, this searches corlib and all loaded images, not just the engine's.
    MonoClass* klass = FindClass(className, "VornaEngine");
    // With -1 an overloaded name yields whichever overload Mono finds first.
    MonoMethod* method = klass != nullptr ? mono_class_get_method_from_name(klass, methodName, -1) : nullptr;
    if (method == nullptr)
        ErrorString(Format("Mono Class %s and method %s couldn't be found! This might lead to random crashes later on!",
                           className, methodName));
    return method;
}

MonoClass* MonoManager::GetScriptClass(const char* className, const char* nameSpace, const char* assemblyName)
{
    MonoImage* image = nullptr;
    bool listed = false;
    for (size_t i = 0; i < m_AssemblyNames.size() && i < m_AssemblyImages.size(); ++i)
        if (m_AssemblyNames[i] == assemblyName)
        {
            image = m_AssemblyImages[i];
            listed = true;
            break;
        }
    // A listed assembly that is not loaded gives null without this fallback. The listed names are
    // file names, so "VornaEngine.dll" matches entry 0 while "VornaEngine" is parsed and looked up
    // among the runtime's loaded assemblies.
    if (!listed)
    {
        MonoAssemblyName parsed = {};
        MonoAssembly* assembly = nullptr;
        if (mono_assembly_name_parse(assemblyName, &parsed))
        {
            assembly = mono_assembly_loaded(&parsed);
            // Parsing allocates the strings of the name, which are released here once the lookup
            // is done.
            FreeParsedAssemblyName(parsed);
        }
        image = assembly != nullptr ? mono_assembly_get_image(assembly) : nullptr;
    }
    return image != nullptr ? mono_class_from_name(image, nameSpace, className) : nullptr;
}

MonoObject* CreateScriptingObjectFromClassID(int classID)
{
    // Before any load the count is 0, so every ID is refused and the null table is never indexed.
    if (classID < 0 || size_t(classID) >= gScriptingClassVTableCount || gScriptingClassVTables[classID] == nullptr)
        return nullptr;
    return mono_object_new_alloc_specific(gScriptingClassVTables[classID]);
}

// ---- assembly loading

void MonoManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    ScriptingManager::AwakeFromLoad(mode);
    ReloadAssembly(GetAvailableAssemblyMask());
    // Installed after the reload, because the hook needs the StackTraceUtility class from the
    // loaded images. It is installed whatever the reload returned; without that class the hook
    // leaves log entries unchanged.
    SetLogPreprocessHook(StackTraceLogHook);
}

MonoManager::AssemblyMask MonoManager::GetAvailableAssemblyMask() const
{
    AssemblyMask mask(m_AssemblyNames.size(), false);
    // The engine's bit is set without looking for the file, so a missing engine assembly shows up
    // as a load failure, while a missing game assembly is simply skipped. With the names
    // "VornaEngine.dll", "", "Game.dll" and "Extra.dll", and no file for the last, the mask is 1,
    // 0, 1, 0.
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
        mask[i] = i == kEngineAssembly || (i >= kFirstGameAssembly && IsAssemblyFilePresent(MakeAbsolute(ManagedPath(m_AssemblyNames[i]))));
    return mask;
}

// Cuts the links from engine objects to their managed wrappers before the classes are replaced; a
// link that stayed would lead to an instance of a class from before the reload.
void MonoManager::DetachScriptingObjects()
{
    // Behaviours first: their instances lose their words and their caches.
    std::vector<int> behaviours;
    // Instance IDs are collected rather than pointers and resolved one at a time, so a behaviour
    // that no longer resolves when its turn comes is skipped.
    Object::FindAllDerivedObjects(CLASS_MonoBehaviour, &behaviours);
    for (int instanceID : behaviours)
        if (Object* behaviour = PPtrToObject(instanceID))
            static_cast<MonoBehaviour*>(behaviour)->ReleaseMonoInstance();
    std::vector<Object*> objects;
    Object::FindObjectsOfType(CLASS_Object, &objects);
    for (Object* object : objects)
        if (object->GetCachedScriptingObject() != nullptr)
            object->SetCachedScriptingObject(nullptr);
}

void MonoManager::LoadAssemblies(const AssemblyMask& mask)
{
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
    {
        // A mask shorter than the name list leaves the remaining assemblies unwanted.
        bool wanted = i < mask.size() && mask[i];
        if (!wanted)
        {
            if (i < m_AssemblyImages.size())
                m_AssemblyImages[i] = nullptr;
            continue;
        }
        // Growing fills the skipped slots with null, which keeps image and name indexes equal. The
        // mask 1, 0, 1, 0 gives three slots: the engine, null and the game assembly; the fourth
        // name gets none.
        if (m_AssemblyImages.size() <= i)
            m_AssemblyImages.resize(i + 1, nullptr);
        m_AssemblyImages[i] = nullptr;
        MonoAssembly* assembly = LoadAssemblyFromFile(ManagedPath(m_AssemblyNames[i]));
        m_AssemblyImages[i] = assembly != nullptr ? mono_assembly_get_image(assembly) : nullptr;
    }
    // Without the engine assembly there is nothing to initialise and no script may run.
    if (GetAssemblyImage(kEngineAssembly) != nullptr)
    {
        // Runs after the loop, so the managed initialiser finds all wanted assemblies already
        // loaded.
        ScriptingInvocation init("VornaEngine", "ClassLibraryInitializer", "Init");
        init.InvokeChecked();
    }
}

// Works in a fixed order: stop background loading, drop everything that refers to managed classes,
// set the runtime's policy, load, report failures, then rebuild the tables. A failed game assembly
// is logged and the rest goes on; a failed engine assembly ends the reload with empty class
// tables.
int MonoManager::ReloadAssembly(const AssemblyMask& mask)
{
    LogPrintf("Begin MonoManager ReloadAssembly\n");
    // No background load may create script instances while the classes change.
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    StopPreloadManager();
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    // The list keeps its length even after a failed engine load, so any second call gets this
    // message; the reload then continues.
    if (!m_AssemblyImages.empty())
        ErrorString("Reload Assembly may not be called multiple times in the player");

    DetachScriptingObjects();
    RemoveScriptLogCallback();
    ClearCommonScriptingClasses();
    GetScriptingMethodTable().Clear();
    GetScriptingTypeTable().Clear();

    // These settings come before LoadAssemblies, so that they are in force when the images are
    // opened.
    mono_security_set_core_clr_platform_callback(PlatformAssemblyCallback);
    mono_security_set_mode(0);
    mono_verifier_set_mode(0);
    mono_vorna_socket_security_enabled_set(0);

    LoadAssemblies(mask);
    if (GetScriptingProfilerServices().assembliesReloaded != nullptr)
        GetScriptingProfilerServices().assembliesReloaded();

    bool failed = false;
    // Only wanted assemblies are checked. With the mask 1, 0, 1, 0 and a null slot 2, just index 2
    // is reported and the result is kSomeAssemblyFailed.
    for (size_t i = 0; i < mask.size() && i < m_AssemblyNames.size(); ++i)
        if (mask[i] && GetAssemblyImage(int(i)) == nullptr)
        {
            DebugStringToFile(Format("Loading script assembly \"%s\" failed!", ManagedPath(m_AssemblyNames[i]).c_str()), 0,
                              __FILE__, __LINE__, kError | 64, GetInstanceID());
            failed = true;
        }

    // Collects up to the oldest generation, so wrappers detached above can be freed before the new
    // tables are built.
    mono_gc_collect(mono_gc_max_generation());

    if (GetAssemblyImage(kEngineAssembly) == nullptr)
    {
        // Game images that did load are dropped too, so FindClass can answer only from corlib.
        for (MonoImage*& image : m_AssemblyImages)
            image = nullptr;
        ClearScriptingClassTables();
        return kEngineAssemblyFailed;
    }
    // The vtable table is filled first, so wrappers can be created by class ID when the second
    // call runs managed code.
    RebuildClassIDToScriptingClass();
    RebuildCommonScriptingClasses();
    // With a null list the call is used only for its count. Any behaviour or script object already
    // existing at this point is logged, but does not change the result.
    if (Object::FindAllDerivedObjects(CLASS_MonoBehaviour, nullptr) != 0)
        ErrorString("Object::FindAllDerivedObjects (ClassID(MonoBehaviour), NULL) != 0");
    if (Object::FindAllDerivedObjects(CLASS_MonoScript, nullptr) != 0)
        ErrorString("Object::FindAllDerivedObjects (ClassID(MonoScript), NULL) != 0");
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    LogPrintf("- Completed reload, in %6.3f seconds\n", seconds);
    return failed ? kSomeAssemblyFailed : kAssembliesLoaded;
}

// ---- class tables

void MonoManager::RebuildClassIDToScriptingClass()
{
    ScriptingManager::RebuildClassIDToScriptingClass();
    // Parallel to m_ClassIDToClass, which the base class has just filled: both are indexed by
    // class ID, and an ID without a managed class stays null.
    m_ScriptingClassVTables.assign(m_ClassIDToClass.size(), nullptr);
    MonoDomain* domain = mono_domain_get();
    for (size_t i = 0; i < m_ClassIDToClass.size(); ++i)
        if (m_ClassIDToClass[i] != nullptr)
            m_ScriptingClassVTables[i] = mono_class_vtable(domain, m_ClassIDToClass[i]);
    // Published after the vector has its final size, since assign may move its storage. An empty
    // table is passed as null, which also clears the owner.
    SetGlobalVTables(this, m_ScriptingClassVTables.empty() ? nullptr : m_ScriptingClassVTables.data(),
                     m_ScriptingClassVTables.size());
}

void MonoManager::RebuildCommonScriptingClasses()
{
    FillCommonScriptingClasses(GetScriptingTypeTable(), GetScriptingMethodTable(), GetAssemblyImage(kEngineAssembly));
    MonoMethod* setProjectFolder = GetEngineMethod("StackTraceUtility", "SetProjectFolder");
    // GetEngineMethod has already logged the missing method.
    if (setProjectFolder == nullptr)
        return;
    EngineString folder = PathToAbsolutePath(".");
    // The managed side gets a folder that ends in one slash: "/data/game/." is cut to "/data/game"
    // and becomes "/data/game/". A bare "/." is cut to nothing and stays empty.
    if (folder.size() >= 2 && folder.compare(folder.size() - 2, 2, "/.") == 0)
        folder.resize(folder.size() - 2);
    if (!folder.empty())
        folder += "/";
    // For a reference type Mono expects the object pointer itself in the argument array; the null
    // instance below fits a static method.
    void* arguments[] = { CreateScriptingString(folder.c_str()) };
    MonoObject* exception = nullptr;
    mono_runtime_invoke(setProjectFolder, nullptr, arguments, &exception);
    if (exception != nullptr)
        LogMonoException(exception, 0, "");
}

void MonoManager::ClearScriptingClassTables()
{
    ClearClassIDTables();
    m_ScriptingClassVTables.clear();
    ClearGlobalVTablesOf(this);
    RemoveScriptLogCallback();
    ClearCommonScriptingClasses();
}

MonoManager* GetMonoManagerPtr()
{
    // The dynamic_cast gives null both for an empty slot and for a manager of another type.
    return dynamic_cast<MonoManager*>(GetManagerFromContext(ManagerContext::kMonoManager));
}

MonoManager& GetMonoManager()
{
    MonoManager* manager = GetMonoManagerPtr();
    Assert(manager != nullptr);
    return *manager;
}

MonoMethod* FindEngineOrEditorMethod(const char* className, const char* methodName)
{
    MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr)
        return nullptr;
    MonoClass* klass = nullptr;
    // The search stops at the first namespace that has the class. If that class lacks the method
    // the result is null, and later namespaces are not tried.
    for (const char* nameSpace : { "VornaEngine", "VornaEditor", "VornaEditorInternal" })
        if ((klass = manager->FindClass(className, nameSpace)) != nullptr)
            break;
    return klass != nullptr ? mono_class_get_method_from_name(klass, methodName, -1) : nullptr;
}

template<class Predicate>
MonoScript* MonoManager::FindScript(Predicate matches)
{
    // The loop header does not advance the iterator: erase returns the next entry, and the
    // increment at the end serves entries that resolve but do not match.
    for (ScriptSet::iterator i = m_Scripts.begin(); i != m_Scripts.end();)
    {
        Object* object = PPtrToObject(i->GetInstanceID());
        if (object == nullptr)
        {
            i = m_Scripts.erase(i);
            continue;
        }
        MonoScript* script = static_cast<MonoScript*>(object);
        // The class test comes first, so the predicate never sees an object that is not a
        // MonoScript, even though the cast above is already done.
        if (object->IsDerivedFrom(CLASS_MonoScript) && matches(*script))
            return script;
        ++i;
    }
    return nullptr;
}

MonoScript* FindMonoScriptForClass(MonoClass* klass)
{
    MonoManager* manager = GetMonoManagerPtr();
    // A null class is refused up front, because it would otherwise equal the class of any script
    // that has none.
    if (manager == nullptr || klass == nullptr)
        return nullptr;
    return manager->FindScript([klass](MonoScript& script) { return script.GetClass() == klass; });
}

MonoScript* FindMonoScriptByClassName(const char* name)
{
    MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr || name == nullptr)
        return nullptr;
    return manager->FindScript([name](MonoScript& script) { return script.GetScriptClassName() == name; });
}

MonoScript* FindMonoScriptByFullName(const char* className, const char* nameSpace, const char* assemblyName)
{
    MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr || className == nullptr || nameSpace == nullptr || assemblyName == nullptr)
        return nullptr;
    return manager->FindScript([=](MonoScript& script) {
        // All three strings are compared by content. An empty namespace is a valid request for a
        // class outside any namespace, whereas null was refused above.
        return script.GetScriptClassName() == className && script.GetNameSpace() == nameSpace &&
               script.GetAssemblyName() == assemblyName;
    });
}

// ---- the log hook

void StackTraceLogHook(const EngineString&, EngineString& strippedStackTrace, EngineString& stackTrace, int,
                       EngineString& file, int& line, int mode, int)
{
    // A return here leaves the entry's traces, file and line as the caller passed them. The thread
    // test comes before the Mono calls; a null current thread means the thread is not attached to
    // the runtime, and a null last managed method means no managed code is on the stack.
    if (!Thread::CurrentThreadIsMainThread() || mono_thread_current() == nullptr ||
        mono_method_get_last_managed() == nullptr || (mode & kDontExtractManagedStacktrace) != 0)
        return;
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* utility = manager != nullptr ? manager->FindClass("StackTraceUtility", "VornaEngine") : nullptr;
    if (utility == nullptr)
        return;
    MonoMethod* extract = nullptr;
    // Mono needs the iterator to start as null and keeps its position in it between calls.
    void* iterator = nullptr;
    while (MonoMethod* method = mono_class_get_methods(utility, &iterator))
        if (std::strcmp(mono_method_get_name(method), "ExtractStackTrace") == 0)
        {
            extract = method;
            break;
        }
    if (extract == nullptr)
        return;

    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(extract, nullptr, nullptr, &exception);
    if (exception != nullptr)
    {
        LogPrintf("Failed to extract mono stacktrace from Log message\n");
        return;
    }
    stackTrace = ScriptingStringToCpp(reinterpret_cast<MonoString*>(result));
    // An empty managed trace replaces the incoming one, but the stripped trace, file and line stay
    // as they were.
    if (stackTrace.empty())
        return;

    // Saved because the extraction below overwrites file and line with the managed location, while
    // the added last line needs the caller's.
    EngineString callerFile = file;
    int callerLine = line;
    ExtractFileAndLineFromStackTrace(stackTrace, file, line);
    if ((mode & kDontExtractStacktrace) == 0)
        stackTrace = Format("%s\n[%s line %d]", stackTrace.c_str(), callerFile.c_str(), callerLine);
    strippedStackTrace = PostprocessStackTraceText(stackTrace);
}

// ---- platform assemblies

mono_bool PlatformAssemblyCallback(const char* imagePath)
{
    EngineString path = imagePath != nullptr ? imagePath : "";
    for (char& c : path)
        if (c == '\\')
            c = '/';
    // A path without a slash has no folder and is answered as non-platform.
    size_t slash = path.rfind('/');
    EngineString folder = slash != EngineString::npos ? path.substr(0, slash) : EngineString();
    char resolved[PATH_MAX];
    // Resolves links and ".." so that the folder can be compared with the absolute directories;
    // one that cannot be resolved becomes empty and matches nothing.
    folder = !folder.empty() && realpath(folder.c_str(), resolved) != nullptr ? EngineString(resolved) : EngineString();
    bool platform = false;
    // Only an exact match counts: "/game/mono/4.5/System.dll" has the folder "/game/mono/4.5",
    // which does not match a listed "/game/mono".
    for (const EngineString& directory : GetMonoAssemblyDirectories())
        platform = platform || (!folder.empty() && directory == folder);
    // Both outcomes are logged with the path as the runtime passed it, before slashes and links
    // were resolved.
    LogPrintf(platform ? "Platform assembly: %s (this message is harmless)\n"
                       : "Non platform assembly: %s (this message is harmless)\n",
              imagePath != nullptr ? imagePath : "");
    return platform ? 1 : 0;
}

// ---- class registration

INSTANTIATE_TEMPLATE_TRANSFER(MonoManager)

void RegisterMonoManagerClass()
{
    SetClassRegistrationWithTransferSlots<MonoManager>();
}

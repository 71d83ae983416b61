// The player's runtime library: a shared library that links the system's embedded
// runtime (every embedding function of it is reached through this library's
// dependency) and adds the entry points the engine's function table names that the
// system runtime does not export, built over the runtime's public embedding API.
//
// Sections: shutdown and policy switches, command line and host name, class queries,
// assembly names and plug-in lookup, thread domain references, GC handles,
// the liveness walk, memory.
#include <mono/jit/jit.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/mono-gc.h>
#include <mono/metadata/object.h>
#include <mono/metadata/attrdefs.h>
#include <mono/metadata/threads.h>
#include <mono/metadata/tokentype.h>
#include <mono/metadata/metadata.h>
#include <mono/metadata/image.h>
#include <mono/utils/mono-dl-fallback.h>

#include <dlfcn.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// Receives the reachable objects of a liveness walk in batches.
typedef void (*MonoLivenessCallback)(MonoObject** objects, int count, void* userData);

#define VORNA_RUNTIME_EXPORT extern "C" __attribute__((visibility("default")))

namespace
{
// Switches whose effect the host can read back; written on the main thread during start-up.
struct RuntimeExtensionState
{
    mono_bool socketSecurityEnabled = 1;
    mono_bool ignoreVersionAndKeyWhenLoaded = 0;
    int unhandledExceptionPolicy = 1;
    void* unhandledExceptionHandler = nullptr;
    std::string embeddingHostName;
    const char* (*findPlugin)(const char*) = nullptr;
    bool pluginFallbackRegistered = false;
    bool preloadHookInstalled = false;
};

RuntimeExtensionState& State()
{
    static RuntimeExtensionState state;
    return state;
}
}

// --- Load time -------------------------------------------------------------------------
// The host opens this library with local symbol scope; the runtime's native helper
// libraries (corlib's "System.Native") resolve the runtime's functions globally, as they
// would from a runtime executable, so the already loaded runtime is promoted to global scope.
__attribute__((constructor)) static void PromoteRuntimeToGlobalScope()
{
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&mono_jit_init_version), &info) != 0 && info.dli_fname != nullptr)
        dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_GLOBAL);
}

// --- Shutdown and policy switches ---------------------------------------------------
// mono_jit_cleanup stops the remaining threads and the thread pool itself and marks the
// runtime as shutting down; these steps of the host's shutdown sequence only mark it early.
VORNA_RUNTIME_EXPORT void mono_thread_suspend_all_other_threads(void) {}
VORNA_RUNTIME_EXPORT void mono_thread_pool_cleanup(void) {}
VORNA_RUNTIME_EXPORT void mono_threads_set_shutting_down(void)
{
    if (!mono_runtime_is_shutting_down())
        mono_runtime_set_shutting_down();
}

// This runtime has neither an IL verifier nor code-access security: mode 0 (off) is its
// only state, so both switches accept any mode without effect.
VORNA_RUNTIME_EXPORT void mono_verifier_set_mode(int) {}
VORNA_RUNTIME_EXPORT void mono_security_set_mode(int) {}

// The socket policy check is not part of this runtime; the flag is kept for the host.
VORNA_RUNTIME_EXPORT void mono_vorna_socket_security_enabled_set(mono_bool enabled)
{
    State().socketSecurityEnabled = enabled;
}

// Structured exception handling does not exist here: no fault is ever claimed (0).
VORNA_RUNTIME_EXPORT int mono_vorna_seh_handler(void*) { return 0; }
VORNA_RUNTIME_EXPORT void mono_vorna_set_unhandled_exception_handler(void* handler)
{
    State().unhandledExceptionHandler = handler;
}

// 0: an unhandled exception on a thread other than the main thread ends only that thread.
// The runtime's own policy cannot be changed through its public API; the value is kept.
VORNA_RUNTIME_EXPORT void mono_runtime_unhandled_exception_policy_set(int policy)
{
    State().unhandledExceptionPolicy = policy;
}

// --- Command line and host name ------------------------------------------------------
VORNA_RUNTIME_EXPORT void mono_set_commandline_arguments(int argc, const char* argv[], const char*)
{
    static const char* const kEmpty[] = { "" };
    if (argc <= 0 || argv == nullptr)
        mono_runtime_set_main_args(1, const_cast<char**>(kEmpty));
    else
        mono_runtime_set_main_args(argc, const_cast<char**>(argv));
}

VORNA_RUNTIME_EXPORT void mono_vorna_set_embeddinghostname(const char* name)
{
    State().embeddingHostName = name ? name : "";
}

// --- Class queries -------------------------------------------------------------------
// A generic type definition: a generic arity in its name ("List`1") without being an
// instantiation of one.
VORNA_RUNTIME_EXPORT mono_bool mono_class_is_inflated(MonoClass* klass)
{
    return klass != nullptr && mono_type_get_type(mono_class_get_type(klass)) == MONO_TYPE_GENERICINST;
}

VORNA_RUNTIME_EXPORT mono_bool mono_class_is_generic(MonoClass* klass)
{
    if (klass == nullptr || mono_class_is_inflated(klass))
        return 0;
    const char* name = mono_class_get_name(klass);
    return name != nullptr && std::strchr(name, '`') != nullptr;
}

VORNA_RUNTIME_EXPORT mono_bool mono_vorna_class_is_interface(MonoClass* klass)
{
    return klass != nullptr && (mono_class_get_flags(klass) & MONO_TYPE_ATTR_INTERFACE) != 0;
}

VORNA_RUNTIME_EXPORT mono_bool mono_vorna_class_is_abstract(MonoClass* klass)
{
    return klass != nullptr && (mono_class_get_flags(klass) & MONO_TYPE_ATTR_ABSTRACT) != 0;
}

// --- Assembly names and plug-in lookup -----------------------------------------------
namespace
{
// The runtime's assembly-name record (the layout of its public struct in this release).
struct RuntimeAssemblyName
{
    const char* name;
    const char* culture;
    const char* hashValue;
    const mono_byte* publicKey;
    mono_byte publicKeyToken[17];
    uint32_t hashAlg;
    uint32_t hashLen;
    uint32_t flags;
    uint16_t major, minor, build, revision, arch;
};

struct LoadedByNameSearch
{
    const char* name;
    MonoAssembly* found;
};

void FindLoadedAssemblyByName(void* data, void* userData)
{
    MonoAssembly* assembly = static_cast<MonoAssembly*>(data);
    LoadedByNameSearch* search = static_cast<LoadedByNameSearch*>(userData);
    if (search->found != nullptr)
        return;
    MonoAssemblyName* loadedName = mono_assembly_get_name(assembly);
    const char* loaded = loadedName ? mono_assembly_name_get_name(loadedName) : nullptr;
    if (loaded != nullptr && std::strcmp(loaded, search->name) == 0)
        search->found = assembly;
}

// Answers a reference with any version or key by an assembly of the same simple name
// that is already loaded.
MonoAssembly* PreloadIgnoringVersionAndKey(MonoAssemblyName* aname, char**, void*)
{
    if (!State().ignoreVersionAndKeyWhenLoaded)
        return nullptr;
    const char* name = mono_assembly_name_get_name(aname);
    if (name == nullptr)
        return nullptr;
    LoadedByNameSearch search = { name, nullptr };
    mono_assembly_foreach(FindLoadedAssemblyByName, &search);
    return search.found;
}

void* LoadPluginThroughHost(const char* name, int flags, char** errorMessage, void*)
{
    const char* (*find)(const char*) = State().findPlugin;
    const char* path = find ? find(name) : nullptr;
    if (path == nullptr || path[0] == '\0')
        return nullptr;
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr && errorMessage != nullptr)
    {
        const char* text = dlerror();
        *errorMessage = strdup(text ? text : "dlopen failed");
    }
    return handle;
}

void* PluginSymbol(void* handle, const char* name, char** errorMessage, void*)
{
    void* symbol = dlsym(handle, name);
    if (symbol == nullptr && errorMessage != nullptr)
    {
        const char* text = dlerror();
        *errorMessage = strdup(text ? text : "symbol not found");
    }
    return symbol;
}

void* ClosePlugin(void* handle, void*)
{
    dlclose(handle);
    return nullptr;
}
}

VORNA_RUNTIME_EXPORT void mono_set_ignore_version_and_key_when_finding_assemblies_already_loaded(mono_bool value)
{
    State().ignoreVersionAndKeyWhenLoaded = value;
    if (value && !State().preloadHookInstalled)
    {
        mono_install_assembly_preload_hook(PreloadIgnoringVersionAndKey, nullptr);
        State().preloadHookInstalled = true;
    }
}

// Parses a display name ("Name, Version=..., Culture=..., PublicKeyToken=...") into the
// caller's storage (at least 256 bytes). The name strings stay owned by the runtime.
VORNA_RUNTIME_EXPORT mono_bool mono_assembly_name_parse(const char* name, MonoAssemblyName* aname)
{
    static_assert(sizeof(RuntimeAssemblyName) <= 256, "assembly name storage too small");
    if (name == nullptr || aname == nullptr)
        return 0;
    MonoAssemblyName* parsed = mono_assembly_name_new(name);
    if (parsed == nullptr)
        return 0;
    std::memcpy(static_cast<void*>(aname), parsed, sizeof(RuntimeAssemblyName));
    mono_free(parsed);
    return 1;
}

// Native plug-ins that managed code imports are located by the host's callback; the
// runtime's own search runs first and the host is asked when it finds nothing.
VORNA_RUNTIME_EXPORT void mono_set_find_plugin_callback(const char* (*callback)(const char*))
{
    State().findPlugin = callback;
    if (callback != nullptr && !State().pluginFallbackRegistered)
    {
        mono_dl_fallback_register(LoadPluginThroughHost, PluginSymbol, ClosePlugin, nullptr);
        State().pluginFallbackRegistered = true;
    }
}

// --- Thread domain references ----------------------------------------------------------
namespace
{
thread_local std::vector<MonoDomain*> tDomainReferences;
}

// The runtime keeps no per-thread domain references through its public API; the stack is
// kept per thread so that pushes and pops pair up.
VORNA_RUNTIME_EXPORT void mono_thread_push_appdomain_ref(MonoDomain* domain)
{
    tDomainReferences.push_back(domain);
}

VORNA_RUNTIME_EXPORT void mono_thread_pop_appdomain_ref(void)
{
    if (!tDomainReferences.empty())
        tDomainReferences.pop_back();
}

// --- GC handles ------------------------------------------------------------------------
VORNA_RUNTIME_EXPORT mono_bool mono_gchandle_is_in_domain(uint32_t gchandle, MonoDomain* domain)
{
    MonoObject* target = mono_gchandle_get_target(gchandle);
    return target != nullptr && mono_object_get_domain(target) == domain;
}

// --- The liveness walk -------------------------------------------------------------------
// begin takes a snapshot of the managed heap's reference graph after a full collection;
// from_root and from_statics walk it breadth first and hand every reachable object whose
// class derives from the filter class to the callback, in batches of at most `capacity`
// objects. No managed code runs between begin and end, so the snapshot stays valid.
namespace
{
struct LivenessWalk
{
    MonoClass* filter;
    uint32_t capacity;
    MonoLivenessCallback callback;
    void* userData;
    std::unordered_map<MonoObject*, std::vector<MonoObject*>> references;
    std::unordered_set<MonoObject*> visited;
    std::vector<MonoObject*> batch;

    void Flush()
    {
        if (!batch.empty() && callback != nullptr)
            callback(batch.data(), int(batch.size()), userData);
        batch.clear();
    }

    void Report(MonoObject* object)
    {
        MonoClass* klass = mono_object_get_class(object);
        if (filter == nullptr || klass == filter || mono_class_is_subclass_of(klass, filter, 0))
        {
            batch.push_back(object);
            if (batch.size() >= capacity)
                Flush();
        }
    }

    void WalkFrom(MonoObject* root)
    {
        if (root == nullptr || !visited.insert(root).second)
            return;
        std::vector<MonoObject*> pending(1, root);
        while (!pending.empty())
        {
            MonoObject* object = pending.back();
            pending.pop_back();
            Report(object);
            auto it = references.find(object);
            if (it == references.end())
                continue;
            for (MonoObject* target : it->second)
                if (target != nullptr && visited.insert(target).second)
                    pending.push_back(target);
        }
        Flush();
    }
};

int RecordReferences(MonoObject* object, MonoClass*, uintptr_t, uintptr_t count, MonoObject** refs, uintptr_t*,
                     void* data)
{
    LivenessWalk* walk = static_cast<LivenessWalk*>(data);
    std::vector<MonoObject*>& out = walk->references[object];
    out.insert(out.end(), refs, refs + count);
    return 0;
}

struct StaticRootsSearch
{
    LivenessWalk* walk;
    MonoDomain* domain;
};

void WalkStaticsOfClass(MonoClass* klass, StaticRootsSearch* search)
{
    if (mono_class_is_generic(klass))
        return;
    void* iter = nullptr;
    MonoVTable* vtable = nullptr;
    while (MonoClassField* field = mono_class_get_fields(klass, &iter))
    {
        uint32_t flags = mono_field_get_flags(field);
        if ((flags & MONO_FIELD_ATTR_STATIC) == 0 || (flags & MONO_FIELD_ATTR_LITERAL) != 0)
            continue;
        int kind = mono_type_get_type(mono_field_get_type(field));
        if (kind != MONO_TYPE_CLASS && kind != MONO_TYPE_OBJECT && kind != MONO_TYPE_SZARRAY &&
            kind != MONO_TYPE_ARRAY && kind != MONO_TYPE_STRING && kind != MONO_TYPE_GENERICINST)
            continue;
        if (kind == MONO_TYPE_GENERICINST && mono_class_is_valuetype(mono_class_from_mono_type(mono_field_get_type(field))))
            continue;
        if (vtable == nullptr)
            vtable = mono_class_vtable(search->domain, klass);
        if (vtable == nullptr)
            return;
        MonoObject* value = nullptr;
        mono_field_static_get_value(vtable, field, &value);
        search->walk->WalkFrom(value);
    }
}

// The static fields of the engine's and the game's assemblies. Reading a static field
// initialises its class, so the framework (corlib and the GAC assemblies) is left out:
// its statics would be initialised en masse and hold no script data of their own.
void WalkStaticsOfAssembly(void* data, void* userData)
{
    StaticRootsSearch* search = static_cast<StaticRootsSearch*>(userData);
    MonoImage* image = mono_assembly_get_image(static_cast<MonoAssembly*>(data));
    const char* file = mono_image_get_filename(image);
    if (image == mono_get_corlib() || (file != nullptr && std::strstr(file, "/gac/") != nullptr))
        return;
    int rows = mono_image_get_table_rows(image, MONO_TABLE_TYPEDEF);
    for (int i = 1; i < rows; ++i)
        if (MonoClass* klass = mono_class_get(image, MONO_TOKEN_TYPE_DEF | uint32_t(i + 1)))
            WalkStaticsOfClass(klass, search);
}
}

VORNA_RUNTIME_EXPORT void* mono_vorna_liveness_calculation_begin(MonoClass* filter, uint32_t capacity,
                                                                 MonoLivenessCallback callback, void* userData)
{
    LivenessWalk* walk = new LivenessWalk();
    walk->filter = filter;
    walk->capacity = capacity == 0 ? 1 : capacity;
    walk->callback = callback;
    walk->userData = userData;
    mono_gc_collect(mono_gc_max_generation());
    mono_gc_walk_heap(0, RecordReferences, walk);
    return walk;
}

VORNA_RUNTIME_EXPORT void mono_vorna_liveness_calculation_from_root(MonoObject* root, void* handle)
{
    if (handle != nullptr)
        static_cast<LivenessWalk*>(handle)->WalkFrom(root);
}

VORNA_RUNTIME_EXPORT void mono_vorna_liveness_calculation_from_statics(void* handle)
{
    if (handle == nullptr)
        return;
    StaticRootsSearch search = { static_cast<LivenessWalk*>(handle), mono_domain_get() };
    mono_assembly_foreach(WalkStaticsOfAssembly, &search);
}

VORNA_RUNTIME_EXPORT void mono_vorna_liveness_calculation_end(void* handle)
{
    delete static_cast<LivenessWalk*>(handle);
}

// --- Memory ------------------------------------------------------------------------------
// Frees strings the runtime returned (mono_string_to_utf8, mono_type_get_name, ...).
VORNA_RUNTIME_EXPORT void g_free(void* memory)
{
    mono_free(memory);
}

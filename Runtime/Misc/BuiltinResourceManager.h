#pragma once
// BuiltinResourceManager: the compiled-in table of the engine's own assets
// (default shaders, fonts, meshes, GUI skin textures) kept in the built-in
// resources file, looked up by class and name. One instance, created empty by
// the start-up registry and deleted at shutdown; filled once by
// InitializeResources when the engine starts with graphics. Main thread only.
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Utilities/EngineString.h"

class Object;

class BuiltinResourceManager
{
public:
    struct Resource
    {
        const char* name;  // not owned
        int classID;       // -1 when the class name is not registered
        int fileID;        // path ID in the built-in resources file
        int instanceID;
    };
    typedef std::vector<Resource, stl_allocator<Resource, kMemResourceId> > Resources;

    BuiltinResourceManager() : m_Initialized(false) {}

    // Sets the resource file path, registers every built-in asset and marks the
    // table initialised. Once only: a second call does nothing.
    void InitializeResources();
    // Enters one asset (name must outlive the manager) and returns its instance ID,
    // which the persistent manager maps to (resource file, fileID). The table stays
    // ordered by (name byte-wise, class ID).
    int RegisterResource(int fileID, const char* name, const char* className);
    // The asset registered under exactly (name, classID), loaded when needed; null
    // for an unknown pair (silently) and, with the error "The resource <name> could
    // not be loaded from the resource file!", when it cannot be produced or is of
    // another class. Before InitializeResources only "Internal-Halo.shader" and
    // "Internal-GUITexture.shader" are looked up.
    Object* GetResource(int classID, const char* name);

    // Start-up's check of the built-in resources file: true when it opens as a serialized file;
    // otherwise one error naming the file and why (missing, not a regular file, unreadable or
    // not a serialized file). Lookups then fail as GetResource describes.
    bool CheckResourceFile();

    bool IsInitialized() const { return m_Initialized; }
    const EngineString& GetResourcePath() const { return m_ResourcePath; }
    const Resources& GetResources() const { return m_Resources; }

private:
    Resources m_Resources;
    EngineString m_ResourcePath;
    bool m_Initialized;
};

// The instance (asserts that the start-up registry has created it).
BuiltinResourceManager& GetBuiltinResourceManager();

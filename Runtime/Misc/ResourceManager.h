#pragma once
// ResourceManager: the global game manager of context slot 13 (class 147) that
// maps the path of every asset of the game's Resources folders to the asset,
// and lists per asset the objects to load with it. The native side of the
// scripts' Resources.Load and Resources.LoadAll searches it.
// Main thread only; owned by the manager context.
#include <map>
#include <utility>
#include <vector>
#include "Runtime/BaseClasses/GlobalGameManager.h"
#include "Runtime/BaseClasses/PPtr.h"

// One asset and the objects that are loaded with it.
struct ResourceManager_Dependency
{
    typedef std::vector<PPtr<Object>, stl_allocator<PPtr<Object>, kMemResourceId> > Dependencies;

    PPtr<Object> m_Object;
    Dependencies m_Dependencies;

    static const char* GetTypeString() { return "ResourceManager_Dependency"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Object, "m_Object");
        transfer.Transfer(m_Dependencies, "m_Dependencies");
    }
};

// The type test of the scripts' Load and LoadAll: true when the object's script
// wrapper is of the requested type or derives from it. The scripting host
// supplies it; context is passed through unchanged.
typedef bool ResourceTypeTest(Object& object, const void* context);

class ResourceManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(ResourceManager, GlobalGameManager)
public:
    typedef std::vector<ResourceManager_Dependency, stl_allocator<ResourceManager_Dependency, kMemResourceId> >
        DependencyContainer;
    // Path -> asset, byte-wise key order; several assets may share a path.
    typedef std::multimap<EngineString, PPtr<Object>, std::less<EngineString>,
                          stl_allocator<std::pair<const EngineString, PPtr<Object> >, kMemResourceId> >
        Container;
    typedef std::pair<Container::const_iterator, Container::const_iterator> Range;

    ResourceManager(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    // The entries whose path equals path lowered (A-Z only); keys are not lowered.
    Range GetPathRange(const EngineString& path) const;
    // Every entry in key order.
    Range GetAll() const { return Range(m_Container.begin(), m_Container.end()); }
    // Dereferences (loading when needed) every object the asset depends on,
    // transitively; each asset's list is walked once, so cycles end. Unknown IDs
    // and dependencies that cannot be loaded are passed over.
    void PreloadDependencies(int instanceID);

    // Resources.Load: the first asset stored under path (lowered) that can be had,
    // with its dependencies preloaded, that passes the test - or, for a game object,
    // its first component that passes. Null when none does.
    Object* Load(const EngineString& path, ResourceTypeTest* test, const void* context);
    // Resources.LoadAll: every such match of the assets in the folder (ASCII case
    // folded; "ui" holds "ui", "ui/a" and "ui/b/c", not "uiframe"; an empty folder
    // holds everything), appended to out in key order.
    void LoadAll(const EngineString& folder, ResourceTypeTest* test, const void* context, std::vector<Object*>& out);

    // After the GlobalGameManager root: "m_Container" ("map" of "pair" of "string"
    // and "PPtr<Object>"), then "m_DependentAssets" ("vector" of
    // "ResourceManager_Dependency"). Reading leaves m_DependentAssets sorted by
    // the instance ID of m_Object.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Sorted by the instance ID of m_Object (binary-searched).
    DependencyContainer m_DependentAssets;
    Container m_Container;
};

// The manager of context slot 13; null before the global managers are loaded.
ResourceManager* GetResourceManagerPtr();
ResourceManager& GetResourceManager();

// Replaces the placeholder of class 147 (before RegisterAllClasses); the register
// callback also installs the class's transfer slots.
void RegisterResourceManagerClass();

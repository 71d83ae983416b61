#include "Runtime/Misc/ResourceManager.h"
#include <algorithm>
#include <set>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

IMPLEMENT_CLASS(ResourceManager)

namespace
{
bool DependencyLess(const ResourceManager_Dependency& a, const ResourceManager_Dependency& b)
{
    return a.m_Object.GetInstanceID() < b.m_Object.GetInstanceID();
}

bool DependencyBeforeID(const ResourceManager_Dependency& a, int instanceID)
{
    return a.m_Object.GetInstanceID() < instanceID;
}

// The record of instanceID in the sorted table, or -1.
int FindDependencyRecord(const ResourceManager::DependencyContainer& records, int instanceID)
{
    const auto found = std::lower_bound(records.begin(), records.end(), instanceID, &DependencyBeforeID);
    if (found == records.end() || found->m_Object.GetInstanceID() != instanceID)
        return -1;
    return int(found - records.begin());
}

bool IsInFolder(const EngineString& path, const EngineString& folder)
{
    if (!BeginsWithCaseInsensitive(path, folder))
        return false;
    return folder.empty() || path.size() == folder.size() || path[folder.size()] == '/';
}

// The asset itself when it passes the test, else the first passing component of a game object.
Object* MatchResourceType(Object& asset, ResourceTypeTest* test, const void* context)
{
    if (test(asset, context))
        return &asset;
    if (!asset.IsDerivedFrom(CLASS_GameObject))
        return nullptr;
    const Vorna::GameObject& gameObject = static_cast<const Vorna::GameObject&>(asset);
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Vorna::Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (component != nullptr && test(*component, context))
            return component;
    }
    return nullptr;
}
}

template<class TransferFunction>
void ResourceManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Stored as an array of pairs in key order; equal keys keep their stored order.
    typedef std::pair<EngineString, PPtr<Object> > Entry;
    std::vector<Entry, stl_allocator<Entry, kMemResourceTempId> > entries(m_Container.begin(), m_Container.end());
    transfer.TransferWithTypeString(entries, "m_Container", "map");
    transfer.Transfer(m_DependentAssets, "m_DependentAssets");
    if (transfer.IsReading() || transfer.IsReadingPPtr())
    {
        m_Container.clear();
        m_Container.insert(entries.begin(), entries.end());
        // Stored data is not trusted to be in order, and a remapping changes the IDs.
        std::stable_sort(m_DependentAssets.begin(), m_DependentAssets.end(), &DependencyLess);
    }
}

INSTANTIATE_TEMPLATE_TRANSFER(ResourceManager)

ResourceManager::Range ResourceManager::GetPathRange(const EngineString& path) const
{
    return m_Container.equal_range(ToLower(path));
}

void ResourceManager::PreloadDependencies(int instanceID)
{
    // Depth first, each dependency dereferenced before its own list is walked. An
    // explicit stack: chains in the data may be as long as the table.
    struct Frame
    {
        int record;
        size_t next;
    };
    std::set<int, std::less<int>, stl_allocator<int, kMemResourceTempId> > visited;
    std::vector<Frame, stl_allocator<Frame, kMemResourceTempId> > stack;
    const auto enter = [&](int id) {
        if (visited.count(id) != 0)
            return;
        const int record = FindDependencyRecord(m_DependentAssets, id);
        if (record < 0)
            return;
        visited.insert(id);
        stack.push_back(Frame{record, 0});
    };
    enter(instanceID);
    while (!stack.empty())
    {
        Frame& top = stack.back();
        const ResourceManager_Dependency::Dependencies& dependencies = m_DependentAssets[size_t(top.record)].m_Dependencies;
        if (top.next >= dependencies.size())
        {
            stack.pop_back();
            continue;
        }
        const int dependency = dependencies[top.next++].GetInstanceID();
        PPtrToObject(dependency);
        enter(dependency);
    }
}

Object* ResourceManager::Load(const EngineString& path, ResourceTypeTest* test, const void* context)
{
    Assert(test != nullptr);
    if (test == nullptr)
        return nullptr;
    const Range range = GetPathRange(path);
    for (Container::const_iterator it = range.first; it != range.second; ++it)
    {
        Object* asset = PPtrToObject(it->second.GetInstanceID());
        if (asset == nullptr)
            continue;
        PreloadDependencies(asset->GetInstanceID());
        if (Object* match = MatchResourceType(*asset, test, context))
            return match;
    }
    return nullptr;
}

void ResourceManager::LoadAll(const EngineString& folder, ResourceTypeTest* test, const void* context,
                              std::vector<Object*>& out)
{
    Assert(test != nullptr);
    if (test == nullptr)
        return;
    for (const Container::value_type& entry : m_Container)
    {
        if (!IsInFolder(entry.first, folder))
            continue;
        Object* asset = PPtrToObject(entry.second.GetInstanceID());
        if (asset == nullptr)
            continue;
        PreloadDependencies(asset->GetInstanceID());
        if (Object* match = MatchResourceType(*asset, test, context))
            out.push_back(match);
    }
}

ResourceManager* GetResourceManagerPtr()
{
    // A placeholder registered under the class ID is not a ResourceManager object.
    return dynamic_cast<ResourceManager*>(GetManagerFromContext(ManagerContext::kResourceManager));
}

ResourceManager& GetResourceManager()
{
    ResourceManager* manager = GetResourceManagerPtr();
    Assert(manager != nullptr);
    return *manager;
}

void RegisterResourceManagerClass()
{
    SetClassRegistrationWithTransferSlots<ResourceManager>();
}

#include "Runtime/GameCode/CloneObject.h"
#include "Runtime/Profiler/ProfilerMarkers.h"
#include <algorithm>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ScriptExecutionOrder.h"
#include "Runtime/GameCode/MemoryStreamWriter.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Serialize/MemoryBlockReader.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

namespace
{
bool SourceLess(const std::pair<int, int>& a, const std::pair<int, int>& b) { return a.first < b.first; }

// Inserts (source, copy) keeping the table sorted; an existing source keeps its pair.
void InsertPair(TempRemapTable& table, int source, int copy)
{
    TempRemapTable::iterator i = std::lower_bound(table.begin(), table.end(), std::make_pair(source, 0), SourceLess);
    if (i == table.end() || i->first != source)
        table.insert(i, std::make_pair(source, copy));
}

int FindCopy(const TempRemapTable& table, int source)
{
    TempRemapTable::const_iterator i = std::lower_bound(table.begin(), table.end(), std::make_pair(source, 0), SourceLess);
    return i != table.end() && i->first == source ? i->second : 0;
}

Object* ProduceCopyOf(const Object& source)
{
    return Object::Produce(source.GetClassID(), 0, MemLabelId(kMemBaseObjectId), kCreateObjectDefault);
}

// The game object a clone starts from: the source itself or its component's game object.
Vorna::GameObject* GetCloneRootGameObject(Object& source)
{
    if (source.IsDerivedFrom(CLASS_GameObject))
        return static_cast<Vorna::GameObject*>(&source);
    if (source.IsDerivedFrom(CLASS_Component))
        return static_cast<Vorna::Component&>(source).GetGameObjectPtr();
    return nullptr;
}

// Copies the game object and its components, then the children's game objects; returns the copy's transform.
Transform* ProduceGameObjectClone(Vorna::GameObject& source, Transform* sourceTransform, TempRemapTable& table)
{
    Vorna::GameObject* copy = static_cast<Vorna::GameObject*>(ProduceCopyOf(source));
    if (copy == nullptr)
        return nullptr;
    InsertPair(table, source.GetInstanceID(), copy->GetInstanceID());
    copy->GetComponentContainerInternal().reserve(size_t(source.GetComponentCount()));
    Transform* copyTransform = nullptr;
    for (int i = 0; i < source.GetComponentCount(); ++i)
    {
        Vorna::Component* component = source.GetComponentPtrAtIndex(i);
        if (component == nullptr)
            continue;
        Vorna::Component* componentCopy = static_cast<Vorna::Component*>(ProduceCopyOf(*component));
        if (componentCopy == nullptr)
            continue;
        Vorna::GameObject::AddComponentInternal(*copy, *componentCopy);
        InsertPair(table, component->GetInstanceID(), componentCopy->GetInstanceID());
        if (component == sourceTransform)
            copyTransform = static_cast<Transform*>(componentCopy);
    }
    if (sourceTransform == nullptr || copyTransform == nullptr)
        return copyTransform;

    Transform::TransformComList& children = copyTransform->GetChildrenInternal();
    children.reserve(size_t(sourceTransform->GetChildrenCount()));
    for (int i = 0; i < sourceTransform->GetChildrenCount(); ++i)
    {
        Transform* child = sourceTransform->GetChildPtr(i);
        Vorna::GameObject* childObject = child != nullptr ? child->GetGameObjectPtr() : nullptr;
        if (childObject == nullptr)
            continue;
        Transform* childCopy = ProduceGameObjectClone(*childObject, child, table);
        if (childCopy == nullptr)
            continue;
        childCopy->SetParentInternal(copyTransform);
        children.push_back(ImmediatePtr<Transform>(childCopy));
    }
    return copyTransform;
}

void ProduceCloneSet(Object& source, TempRemapTable& table)
{
    table.reserve(64);
    if (Vorna::GameObject* gameObject = GetCloneRootGameObject(source))
        ProduceGameObjectClone(*gameObject, gameObject->QueryComponent<Transform>(), table);
    else if (Object* copy = ProduceCopyOf(source))
        InsertPair(table, source.GetInstanceID(), copy->GetInstanceID());
    std::sort(table.begin(), table.end(), SourceLess);
}

// Redirects references to sources of the set to their copies.
class CopyRemapper : public GenerateIDFunctor
{
public:
    explicit CopyRemapper(const TempRemapTable& table) : m_Table(table) {}
    int GenerateInstanceID(int instanceID, int) override
    {
        const int copy = FindCopy(m_Table, instanceID);
        return copy != 0 ? copy : instanceID;
    }

private:
    const TempRemapTable& m_Table;
};

Transform* GetTransformOf(Object& object)
{
    Vorna::GameObject* gameObject = GetCloneRootGameObject(object);
    return gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
}

Object* CloneAndName(Object& source, TempRemapTable& table)
{
    Object* copy = CloneObjectSet(source, table);
    if (copy != nullptr)
    {
        EngineString name(source.GetName());
        name += "(Clone)";
        copy->SetName(name.c_str());
    }
    return copy;
}
}

Object* CloneObjectSet(Object& source, TempRemapTable& table)
{
    ProduceCloneSet(source, table);

    MemoryStreamWriter stream;
    RemapPPtrTransfer remap(kTransferCopyObject, true);
    CopyRemapper remapper(table);
    remap.SetGenerateIDFunctor(&remapper);

    for (const std::pair<int, int>& pair : table)
    {
        Object* from = PPtrToObject(pair.first);
        Object* to = PPtrToObject(pair.second);
        if (from == nullptr || to == nullptr)
            continue;

        stream.InitWriting(0);
        StreamedBinaryWrite<false> writeStream;
        CachedWriter& writer = writeStream.Init(kTransferCopyObject, BuildTargetSelection::NoTarget());
        writer.InitWrite(stream);
        from->VirtualRedirectTransfer(writeStream);
        const size_t length = writer.GetPosition();
        writer.CompleteWriting();

        MemoryBlockReader blocks(stream.GetBlocks(), length, MemoryStreamWriter::kBlockSize);
        StreamedBinaryRead<false> readStream;
        CachedReader& reader = readStream.Init(kTransferCopyObject);
        reader.InitRead(blocks, 0, length);
        to->VirtualRedirectTransfer(readStream);
        reader.End();

        to->VirtualRedirectTransfer(remap);
    }

    const int copy = FindCopy(table, source.GetInstanceID());
    return copy != 0 ? PPtrToObject(copy) : nullptr;
}

namespace
{
// The awake group of a copy, in the order the awake-from-load queue uses:
// managers, assets, rigid bodies, game objects and components, terrain data, scripts.
int AwakeGroupOf(int classID)
{
    if (classID == CLASS_MonoBehaviour)
        return 5;
    if (classID == CLASS_TerrainData)
        return 4;
    if (classID == CLASS_Rigidbody)
        return 2;
    if (classID == CLASS_GameObject || Object::IsDerivedFromClassID(classID, CLASS_Component))
        return 3;
    if (Object::IsDerivedFromClassID(classID, CLASS_GameManager))
        return 0;
    return 1;
}
}

void AwakeClonedObjects(TempRemapTable& table)
{
    enum { kGroupCount = 6 };
    std::vector<int> groups[kGroupCount];
    for (const std::pair<int, int>& pair : table)
    {
        Object* copy = PPtrToObject(pair.second);
        if (copy == nullptr)
            continue;
        copy->SetHideFlags(0);
        groups[AwakeGroupOf(copy->GetClassID())].push_back(pair.second);
    }
    // Scripts run by execution order (all 0 without a scripting host), equal orders by descending instance ID.
    SortScriptsForAwake(groups[5].data(), int(groups[5].size()));
    for (const std::vector<int>& group : groups)
        for (int instanceID : group)
            if (Object* copy = PPtrToObject(instanceID))
                copy->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

namespace
{
}

Object* CloneSingleObject(Object& source)
{
    PROFILER_AUTO(gInstantiateMarker, &source);
    TempRemapTable table;
    Object* copy = CloneAndName(source, table);
    if (copy != nullptr)
        AwakeClonedObjects(table);
    return copy;
}

Object* InstantiateSingleObjectNoAwake(Object& source, const Vector3f& position, const Quaternionf& rotation,
                                       TempRemapTable& table)
{
    Object* copy = CloneAndName(source, table);
    if (copy == nullptr)
        return nullptr;
    if (Transform* transform = GetTransformOf(*copy))
    {
        transform->SetPosition(position);
        transform->SetRotationSafe(rotation);
    }
    return copy;
}

Object* InstantiateSingleObject(Object& source, const Vector3f& position, const Quaternionf& rotation)
{
    TempRemapTable table;
    Object* copy = InstantiateSingleObjectNoAwake(source, position, rotation, table);
    if (copy != nullptr)
        AwakeClonedObjects(table);
    return copy;
}

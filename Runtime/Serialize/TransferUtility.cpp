#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/ByteArrayCacheReader.h"
#include "Runtime/Serialize/ByteArrayCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Utilities/LogAssert.h"

void WriteObjectToBytes(Object* object, dynamic_array<unsigned char>& data, int options)
{
    data.clear_dealloc();
    ByteArrayCacheWriter cacheWriter(data);
    StreamedBinaryWrite<false> writeStream;
    CachedWriter& writer = writeStream.Init(options, BuildTargetSelection::NoTarget());
    writer.InitWrite(cacheWriter);
    object->VirtualRedirectTransfer(writeStream);
    const size_t position = writer.GetPosition();
    if (!writer.CompleteWriting() || data.size() != position)
        ErrorString("Error while writing serialized data.");
}

void ReadObjectFromBytes(Object* object, const dynamic_array<unsigned char>& data, int options)
{
    ByteArrayCacheReader cacheReader(data);
    StreamedBinaryRead<false> readStream;
    CachedReader& reader = readStream.Init(options);
    reader.InitRead(cacheReader, 0, data.size());
    object->VirtualRedirectTransfer(readStream);
    if (reader.End() > data.size())
        ErrorString("Error while reading serialized data.");
}

void BuildTypeTreeOf(Object& object, TypeTree& tree, int options)
{
    tree = TypeTree();
    tree.m_ByteOffset = -1;
    tree.m_DirectPtr = nullptr;
    const Object::RTTI* rtti = Object::ClassIDToRTTI(object.GetClassID());
    ProxyTransfer proxy(tree, options, &object, rtti != nullptr ? rtti->size : 0);
    object.VirtualRedirectTransfer(proxy);
}

void CopySerialized(Object& source, Object& destination)
{
    if (source.GetClassID() != destination.GetClassID())
    {
        ErrorString("Source and Destination Types do not match");
        return;
    }
    if (source.GetNeedsPerObjectTypeTree())
    {
        TypeTree sourceTree, destinationTree;
        BuildTypeTreeOf(source, sourceTree, kTransferCopyObject);
        BuildTypeTreeOf(destination, destinationTree, kTransferCopyObject);
        if (!TypeTreesMatch(sourceTree, destinationTree))
        {
            ErrorString("Source and Destination Types do not match");
            return;
        }
    }
    dynamic_array<unsigned char> data((MemLabelId(kMemSerializationTempId)));
    WriteObjectToBytes(&source, data, kTransferCopyObject);
    ReadObjectFromBytes(&destination, data, kTransferCopyObject);
    data.clear_dealloc();
    destination.AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

namespace
{
// Follows references that carry kMetaFollowedReference, depth first; the set stops cycles.
class CollectDependencies : public GenerateIDFunctor
{
public:
    explicit CollectDependencies(std::set<int>& collected) : m_Collected(collected) {}

    int GenerateInstanceID(int instanceID, int metaFlags) override
    {
        if ((metaFlags & kMetaFollowedReference) == 0)
            return instanceID;
        Object* object = PPtrToObject(instanceID);
        if (object == nullptr)
            return instanceID;
        if (!m_Collected.insert(instanceID).second)
            return instanceID;
        RemapPPtrTransfer transfer(0, false);
        transfer.SetGenerateIDFunctor(this);
        object->VirtualRedirectTransfer(transfer);
        return instanceID;
    }

private:
    std::set<int>& m_Collected;
};
}

void CollectReferencedObjects(Object* object, std::set<int>& collectedInstanceIDs)
{
    if (object == nullptr)
        return;
    CollectDependencies functor(collectedInstanceIDs);
    functor.GenerateInstanceID(object->GetInstanceID(), kMetaFollowedReference);
}

/*
 * Turns a Transfer template into nodes: each field opens a node with its type string, lets
 * SerializeTraits describe what lies inside and closes the node again. Basic types end the
 * recursion by setting the byte size from which the enclosing nodes get theirs. IsReading and
 * IsWriting are both false, so code that branches on them does neither while a tree is built.
 */
#pragma once
// ProxyTransfer: builds a class's TypeTree by walking its Transfer template
// without touching data.
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"
#include "Runtime/Serialize/TypeTree.h"

class ProxyTransfer : public TransferBase
{
public:
    // objectPtr / objectSize: the object described (fields inside it get byte offsets).
    ProxyTransfer(TypeTree& tree, int flags, void* objectPtr, int objectSize);

    static bool IsReading() { return false; }
    static bool IsWriting() { return false; }
    static bool IsReadingPPtr() { return false; }
    static bool IsWritingPPtr() { return false; }
    bool NeedsIDRemapping() const { return false; }
    bool NeedNonCriticalMetaFlags() const { return (m_Flags & kTransferTypeTreeForFile) == 0; }

    void BeginTransfer(const char* name, const char* typeName, void* data, int metaFlags);
    void EndTransfer();
    void BeginArrayTransfer(const char* name, const char* typeName, int& size, int metaFlags);
    void EndArrayTransfer();
    void Align();
    void SetVersion(int version);
    void AddMetaFlag(int metaFlags);
    TypeTree* GetActiveNode() { return m_ActiveFather; }

    template<class T>
    void Transfer(T& data, const char* name, int metaFlags = 0)
    {
        TransferWithTypeString(data, name, SerializeTraits<T>::GetTypeString(), metaFlags);
    }
    template<class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName, int metaFlags = 0)
    {
        BeginTransfer(name, typeName, &data, metaFlags);
        SerializeTraits<T>::Transfer(data, *this);
        EndTransfer();
    }
    // The node to size is the one TransferWithTypeString has just opened, so this must run between
    // its begin and end.
    template<class T>
    void TransferBasicData(T&) { m_ActiveFather->m_ByteSize = int(sizeof(T)); }

    // The ID passed in is ignored; the node gets two integer children, under the names
    // SafeBinaryRead::ReadStoredPPtr looks for.
    void TransferPPtr(int&)
    {
        int fileID = 0, pathID = 0;
        Transfer(fileID, "m_FileID");
        Transfer(pathID, "m_PathID");
    }

    template<class Container>
    void TransferSTLStyleArray(Container&, int metaFlags = 0)
    {
        // The container's contents play no part: one value-initialized element serves as the
        // template, so an empty container gives the same tree.
        int size = 0;
        BeginArrayTransfer("Array", "Array", size, metaFlags);
        typename Container::value_type element{};
        Transfer(element, "data");
        EndArrayTransfer();
    }

    void TransferTypeless(unsigned* byteSize, const char* name, int metaFlags = 0);
    void TransferTypelessData(unsigned, void*, int = 0) {}

private:
    TypeTree& m_TypeTree;
    TypeTree* m_ActiveFather;
    char* m_ObjectPtr;
    int m_ObjectSize;
    int m_Index;
};

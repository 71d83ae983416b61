/*
 * Builds a type tree from nested begin and end calls: each begin opens a node under the active
 * one, and each end closes it and adds its byte size to its father. A byte size of -1 means that
 * the size varies with the data. Alignment is kept as flags on the nodes and is not counted in
 * their byte sizes.
 */
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"

ProxyTransfer::ProxyTransfer(TypeTree& tree, int flags, void* objectPtr, int objectSize)
    : m_TypeTree(tree), m_ActiveFather(nullptr), m_ObjectPtr(static_cast<char*>(objectPtr)), m_ObjectSize(objectSize), m_Index(0)
{
    m_Flags = flags;
}

void ProxyTransfer::BeginTransfer(const char* name, const char* typeName, void* data, int metaFlags)
{
    TypeTree* node;
    if (m_ActiveFather != nullptr)
    {
        node = &m_ActiveFather->AddChild();
        node->m_MetaFlag = (m_ActiveFather->m_MetaFlag | metaFlags) & ~kMetaChildAligns;
    }
    else
    {
        node = &m_TypeTree;
        node->m_MetaFlag = metaFlags;
    }
    node->m_Type = typeName;
    node->m_Name = name;
    node->m_ByteSize = 0;
    // Numbers follow the order in which nodes are opened, fathers before children; a flagged node
    // gets -1 and uses up no number.
    if ((node->m_MetaFlag & kMetaNoIndex) != 0 && (m_Flags & kTransferNoIndexForFlagged) != 0)
        node->m_Index = -1;
    else
        node->m_Index = m_Index++;
    m_ActiveFather = node;
    if (m_ObjectPtr != nullptr && data != nullptr)
    {
        const char* p = static_cast<const char*>(data);
        if (p >= m_ObjectPtr && p < m_ObjectPtr + m_ObjectSize)
            node->m_ByteOffset = int(p - m_ObjectPtr);
    }
    node->m_DirectPtr = data;
}

void ProxyTransfer::EndTransfer()
{
    TypeTree* child = m_ActiveFather;
    m_ActiveFather = child->m_Father;
    if (m_ActiveFather == nullptr)
        return;
    // -1 sticks on the way up: children of 4 and 8 bytes give 12, but one of varying size makes
    // the father -1 too.
    if (m_ActiveFather->m_ByteSize == -1 || child->m_ByteSize == -1)
        m_ActiveFather->m_ByteSize = -1;
    else
        m_ActiveFather->m_ByteSize += child->m_ByteSize;
    if (child->m_MetaFlag & kMetaChildAligns)
        m_ActiveFather->m_MetaFlag |= kMetaChildAligns;
}

void ProxyTransfer::BeginArrayTransfer(const char* name, const char* typeName, int& size, int metaFlags)
{
    BeginTransfer(name, typeName, nullptr, metaFlags);
    m_ActiveFather->m_IsArray = 1;
    Transfer(size, "size");
}

void ProxyTransfer::EndArrayTransfer()
{
    // The sum so far covers the count and one element template, not the stored array, so it is
    // replaced before EndTransfer hands it up.
    m_ActiveFather->m_ByteSize = -1;
    EndTransfer();
}

void ProxyTransfer::Align()
{
    if (m_ActiveFather != nullptr && !m_ActiveFather->m_Children.empty())
    {
        m_ActiveFather->m_Children.back().m_MetaFlag |= kMetaAlignAfter;
        m_ActiveFather->m_MetaFlag |= kMetaChildAligns;
    }
}

void ProxyTransfer::SetVersion(int version)
{
    if (m_ActiveFather != nullptr)
        m_ActiveFather->m_Version = version;
}

void ProxyTransfer::AddMetaFlag(int metaFlags)
{
    if (m_ActiveFather != nullptr)
        m_ActiveFather->m_MetaFlag |= metaFlags;
}

void ProxyTransfer::TransferTypeless(unsigned*, const char* name, int metaFlags)
{
    int size = 0;
    BeginArrayTransfer(name, "TypelessData", size, metaFlags);
    unsigned char data = 0;
    Transfer(data, "data");
    EndArrayTransfer();
    // The array node is closed by now, so it is the child that gets marked, not its bytes.
    Align();
}

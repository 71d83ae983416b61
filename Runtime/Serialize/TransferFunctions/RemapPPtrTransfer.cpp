/*
 * Keeps a stack of meta flags, in which a pushed level starts with the flags of the level below,
 * and a cached copy of its top.
 */
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"

RemapPPtrTransfer::RemapPPtrTransfer(int flags, bool readPPtrs) : m_ReadPPtrs(readPPtrs)
{
    m_Flags = flags;
    m_MetaMaskStack.reserve(4);
    m_MetaMaskStack.push_back(0);
}

void RemapPPtrTransfer::PushMetaFlag(int flag)
{
    m_MetaMaskStack.push_back(flag | m_MetaMaskStack.back());
    m_CachedMetaMaskStackTop = m_MetaMaskStack.back();
}

void RemapPPtrTransfer::PopMetaFlag()
{
    // The bottom entry stays, so back() remains valid.
    if (m_MetaMaskStack.size() > 1)
        m_MetaMaskStack.pop_back();
    m_CachedMetaMaskStackTop = m_MetaMaskStack.back();
}

void RemapPPtrTransfer::AddMetaFlag(int flag)
{
    m_MetaMaskStack.back() |= flag;
    m_CachedMetaMaskStackTop = m_MetaMaskStack.back();
}

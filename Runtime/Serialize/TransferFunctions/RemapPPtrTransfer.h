/*
 * Walks an object's fields and drops basic types at compile time, so that only paths that may hold
 * persistent pointers are followed. Each non-basic field pushes its meta flags for the time of its
 * own Transfer, and TransferPPtr passes the ID with the flags on top of the stack to the functor.
 * The functor is not owned and may be left unset.
 */
#pragma once
// RemapPPtrTransfer: visits only the persistent pointers of an object, handing
// each instance ID with the meta flags in force to a GenerateIDFunctor; with
// the read-PPtr flag set the returned IDs are stored back.
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Serialize/TransferFunctions/GenerateIDFunctor.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"

class RemapPPtrTransfer : public TransferBase
{
public:
    RemapPPtrTransfer(int flags, bool readPPtrs);

    void SetGenerateIDFunctor(GenerateIDFunctor* functor) { m_GenerateIDFunctor = functor; }
    GenerateIDFunctor* GetGenerateIDFunctor() const { return m_GenerateIDFunctor; }

    static bool IsReading() { return false; }
    static bool IsWriting() { return false; }
    bool IsReadingPPtr() const { return m_ReadPPtrs; }
    static bool IsWritingPPtr() { return true; }
    static bool IsRemapPPtrTransfer() { return true; }
    bool NeedsIDRemapping() const { return false; }

    void PushMetaFlag(int flag);
    void PopMetaFlag();
    void AddMetaFlag(int flag);
    int GetCurrentMetaFlags() const { return m_CachedMetaMaskStackTop; }
    int GetNewInstanceIDforOldInstanceID(int oldInstanceID)
    {
        // Without a functor an ID maps to itself.
        return m_GenerateIDFunctor != nullptr ? m_GenerateIDFunctor->GenerateInstanceID(oldInstanceID, m_CachedMetaMaskStackTop) : oldInstanceID;
    }

    template<class T>
    void Transfer(T& data, const char* = nullptr, int metaFlags = 0)
    {
        if constexpr (!SerializeTraits<T>::IsBasicType())
        {
            // Flags add up on the way down: a field with flag 1 inside one with flag 4 is visited
            // with 5, and the pop restores 4.
            PushMetaFlag(metaFlags);
            SerializeTraits<T>::Transfer(data, *this);
            PopMetaFlag();
        }
    }
    template<class T>
    void TransferWithTypeString(T& data, const char* name, const char*, int metaFlags = 0) { Transfer(data, name, metaFlags); }
    template<class T>
    void TransferBasicData(T&) {}

    void TransferPPtr(int& instanceID)
    {
        // The functor is called even when its result is not stored, so it sees the IDs in both
        // modes.
        const int newID = GetNewInstanceIDforOldInstanceID(instanceID);
        if (m_ReadPPtrs)
            instanceID = newID;
    }

    template<class Container>
    void TransferSTLStyleArray(Container& data, int = 0)
    {
        // Elements add no flags of their own and are visited under those of the field that holds
        // the container.
        if constexpr (!SerializeTraits<typename Container::value_type>::IsBasicType())
            for (auto& e : data)
                Transfer(e, "data");
    }

    void Align() {}
    void TransferTypeless(unsigned*, const char* = nullptr, int = 0) {}
    void TransferTypelessData(unsigned, void*, int = 0) {}

private:
    GenerateIDFunctor* m_GenerateIDFunctor = nullptr;
    std::vector<int, stl_allocator<int, kMemSerializationTempId, 4> > m_MetaMaskStack;
    int m_CachedMetaMaskStackTop = 0;
    bool m_ReadPPtrs;
};

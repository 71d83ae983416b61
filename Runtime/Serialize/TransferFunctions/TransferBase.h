#pragma once
// TransferBase: the queries that every transfer function answers the same way
// unless it overrides them (the player never builds for a target).
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/SerializationMetaFlags.h"
#include "Runtime/Serialize/SerializeTraits.h"

class TransferBase
{
public:
    int GetFlags() const { return m_Flags; }
    void* GetUserData() const { return m_UserData; }
    void SetUserData(void* userData) { m_UserData = userData; }

    static bool IsReadingBackwardsCompatible() { return false; }
    static bool IsRemapPPtrTransfer() { return false; }
    static bool GetSerializeGameRelease() { return true; }
    static bool GetBuildDataForGameRelease() { return false; }
    static bool AssetMetaDataOnly() { return false; }
    static bool IsBlobWrite() { return false; }
    static bool IsSizeOf() { return false; }
    static bool UseOptimizedReading() { return false; }
    static bool NeedNonCriticalMetaFlags() { return false; }
    static bool IsBuildingTargetPlatform(int) { return false; }
    static BuildTargetSelection GetBuildingTarget() { return BuildTargetSelection(); }
    static bool ReadStreamingInfo(StreamingInfo*) { return false; }
    static bool IsCurrentVersion() { return true; }
    static bool IsOldVersion(int) { return false; }
    static bool CompareVersion(int) { return false; }
    static bool IsVersionSmallerOrEqual(int) { return false; }
    static void* GetCurrentNode() { return nullptr; }
    void EnableResourceImage(ActiveResourceImage) {}
    void SetVersion(int) {}
    void AddMetaFlag(int) {}
    void BeginMetaGroup(const char*) {}
    void EndMetaGroup() {}
    bool NeedsIDRemapping() const { return (m_Flags & kTransferFileIDs) != 0; }
    bool ConvertEndianess() const { return false; }

protected:
    int m_Flags = 0;
    void* m_UserData = nullptr;
};

// True when a reader ran out of the object's bytes (readers have a cached reader; other
// transfers never do). Call with 0 as the second argument.
template<class TransferFunction>
auto TransferReadCutShort(TransferFunction& transfer, int) -> decltype(transfer.GetCachedReader().IsOutOfBounds())
{
    return transfer.GetCachedReader().IsOutOfBounds();
}
template<class TransferFunction>
bool TransferReadCutShort(TransferFunction&, long)
{
    return false;
}

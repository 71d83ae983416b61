#pragma once
// Flags shared by every transfer function: the per-field meta flags (stored per
// type-tree node) and the per-transfer option word.
#include <cstdint>
#include "Runtime/Utilities/EngineString.h"

enum TransferMetaFlags
{
    kNoTransferFlags = 0,
    kMetaHidden = 1 << 0,
    kMetaFollowedReference = 1 << 6,
    kMetaNoIndex = 1 << 12,
    kMetaAlignAfter = 1 << 14,
    kMetaChildAligns = 1 << 15,
    kMetaOwnerReference = 1 << 16,
    kMetaFlowStyle = 1 << 21
};

enum TransferOptionFlags
{
    kNoTransferOptions = 0,
    kTransferFileIDs = 1 << 0,
    kTransferNoIndexForFlagged = 1 << 5,
    kTransferLegacyFile350 = 1 << 7,
    // The same bit: mesh and vertex data use their old single-stream layout.
    kTransferLegacyMeshLayout = 1 << 7,
    kTransferFromSerializedFile = 1 << 8,
    kTransferSwapEndian = 1 << 9,
    kTransferTypeTreeForFile = 1 << 13,
    kTransferCopyObject = 1 << 14,
    kTransferLoadingThread = 1 << 23,
    kTransferBuiltinResources = 1 << 24
};

// The build target a transfer serves; the player never has one: (-2, 0).
struct BuildTargetSelection
{
    int platform = -2;
    int subTarget = 0;
    static BuildTargetSelection NoTarget() { return BuildTargetSelection(); }
};

// Data that an object keeps outside its serialized bytes.
struct StreamingInfo
{
    uint32_t offset = 0;
    uint32_t size = 0;
    EngineString path;
};

// Reference to the usage information of a build (unused by the player).
struct BuildUsageTag
{
};

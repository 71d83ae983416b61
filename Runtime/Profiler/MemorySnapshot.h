#pragma once
// The memory snapshot that the development host asks for: unsigned 32-bit words
// (little-endian on the wire) of every live engine object, every named allocation
// root and the managed heap, ended by 0xAFAFAFAF.
#include "Runtime/Utilities/BaseTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

class Object;

enum MemorySnapshotKind
{
    kSnapshotSceneObject = 0,           // a non-persistent game object, or component of one
    kSnapshotBuiltinResource = 1,       // persistent, from the built-in resource files
    kSnapshotDontSave = 2,              // hide flag 4 (not saved)
    kSnapshotRuntimeObject = 5,         // other non-persistent objects (+1 with a managed wrapper)
    kSnapshotAsset = 8,                 // other persistent objects (+1 with a managed wrapper)
    kSnapshotAllocationRoot = 10        // allocation roots and the managed-heap entries
};

enum { kMemorySnapshotEndMarker = 0xAFAFAFAFu };

// The kind of a live object in the snapshot.
int GetMemorySnapshotKind(Object& object);
// Appends the snapshot to out.
void BuildMemorySnapshot(dynamic_array<UInt32>& out);
// Appends text with its terminating zero, padded with zeros to whole words (length / 4 + 1 words).
void WriteSnapshotString(dynamic_array<UInt32>& out, const char* text);

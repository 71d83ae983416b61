#pragma once
// CopyAvatarMemory: the snapshot of an animator's persistent Kinemo state. The tree of records
// rooted at its AvatarMemory (the controller memory, its state machines, layer blending states
// with their poses, masks and values) is laid out depth first into one 16-aligned block in which
// every link is an offset pointer, so the block is valid at any address and restored by copying.
#include "Runtime/kinemo/AvatarRuntime.h"

// A new block from allocator holding the tree rooted at memory, with its byte size; null (size 0)
// when the block cannot be allocated. Main thread, while no job touches the memory. Free the block
// with FreeKinemoBlock.
AvatarMemory* CopyAvatarMemory(const AvatarMemory& memory, KinemoAllocator& allocator, UInt32& outSize);

#pragma once
// Object cloning: a deep copy of an object for instantiation. A game object or
// any of its components copies the whole game object with its components and
// its transform subtree; any other object is copied alone. Copies are filled by
// serializing each source through one in-memory stream, then references among
// the copies that point at sources are redirected to the copies. Main thread only.
#include <utility>
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"

class Object;
struct Vector3f;
struct Quaternionf;

// (source instance ID, copy instance ID), kept sorted by source.
typedef std::vector<std::pair<int, int>, stl_allocator<std::pair<int, int>, kMemSerializationTempId> > TempRemapTable;

// Full clone with awakening; the copy is named "<source name>(Clone)". Null when nothing was copied.
Object* CloneSingleObject(Object& source);
// Full clone placed at the world position and rotation, with awakening.
Object* InstantiateSingleObject(Object& source, const Vector3f& position, const Quaternionf& rotation);
// The same without awakening; the caller passes the filled table to AwakeClonedObjects.
Object* InstantiateSingleObjectNoAwake(Object& source, const Vector3f& position, const Quaternionf& rotation,
                                       TempRemapTable& remappedPtrs);
// Produces, fills and remaps the copies; returns the source's copy or null.
Object* CloneObjectSet(Object& source, TempRemapTable& remappedPtrs);
// Clears the copies' hide flags and awakes them as instantiated objects (mode 4).
void AwakeClonedObjects(TempRemapTable& remappedPtrs);

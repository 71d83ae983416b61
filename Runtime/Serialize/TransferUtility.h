#pragma once
// Operations that combine the transfer functions: an object's state to and
// from bytes, copying one object's state into another, building an object's
// type tree and collecting the objects it references.
#include <set>
#include "Runtime/Utilities/dynamic_array.h"

class Object;
class TypeTree;

// Replaces the array's contents with the object's streamed data
// ("Error while writing serialized data." on failure).
void WriteObjectToBytes(Object* object, dynamic_array<unsigned char>& data, int options = 0);
// Fills the object from streamed data ("Error while reading serialized data." when it reads past them).
void ReadObjectFromBytes(Object* object, const dynamic_array<unsigned char>& data, int options = 0);
// Copies the serialized state (objects of different classes: "Source and
// Destination Types do not match" and nothing copied), then awakes the destination.
void CopySerialized(Object& source, Object& destination);
// Resets the tree and builds the object's type tree.
void BuildTypeTreeOf(Object& object, TypeTree& tree, int options = 0);
// Adds every object reachable from the object through followed references (the object included).
void CollectReferencedObjects(Object* object, std::set<int>& collectedInstanceIDs);

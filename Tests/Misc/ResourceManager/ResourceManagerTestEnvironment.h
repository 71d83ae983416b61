#pragma once
// Start-up for the resource-manager tests: the object model with the real
// ResourceManager class, a Mesh class that counts its loads, one
// PlayerPersistentManager, and a built-in resources file written by the
// project's writer and reached through the "library/vorna default resources"
// path remap. Helpers write files of named objects.
//
// The built-in resources file holds, by path ID: 105 Shader "halo", 10100
// Material "font material", 10102 Font "font", 10103 Texture2D "font texture",
// 10202 Mesh "cube", 10302 Material "default diffuse", 10001 a Material (where
// the table expects a Texture2D) and 10411 an entry of the abstract class
// Texture; 10300 is absent.
#include <map>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/NamedObject.h"

namespace ResourceTestClasses
{
// An asset whose every AwakeFromLoad is logged (main thread).
class Mesh : public NamedObject
{
    REGISTER_DERIVED_CLASS(Mesh, NamedObject)
public:
    Mesh(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Instance IDs of awakened meshes, in awake order.
    static std::vector<int>& AwakeLog();
};
}

// Writes a serialized file of named objects (path ID -> object, written as they are)
// and returns the objects' file instance IDs by path ID. The written objects are destroyed.
std::map<int, int> WriteObjectFile(const std::string& path, const std::map<int, Object*>& objects);

// A runtime object of a class derived from NamedObject, with the name.
Object* MakeNamedObject(int classID, const char* name);

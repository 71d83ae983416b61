#pragma once
// Start-up of the object model and serialization for the tests, test classes
// with fields (registered as "Mesh" and "Material") and helpers that run one
// transfer function over a value.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/BaseClasses/NamedObject.h"
#include "Tests/BaseClasses/ObjectTestEnvironment.h"
#include "Tests/Serialize/ValueTransferTestSupport.h"

namespace SerializeTestClasses
{
// A mesh stand-in: a name, a vertex count and vertex positions.
class Mesh : public NamedObject
{
    REGISTER_DERIVED_CLASS(Mesh, NamedObject)
public:
    Mesh(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    int m_VertexCount = 0;
    std::vector<float> m_Positions;
};

// A material stand-in with a followed and a plain reference.
class Material : public NamedObject
{
    REGISTER_DERIVED_CLASS(Material, NamedObject)
public:
    Material(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    int awakeCount = 0;
    void AwakeFromLoad(AwakeFromLoadMode mode) override { NamedObject::AwakeFromLoad(mode); ++awakeCount; }
    PPtr<Object> m_Followed;
    PPtr<Object> m_NotFollowed;
    float m_Shininess = 0.0f;
};
}

void RegisterTestClasses();
void InstallTestClassTransferSlots();

inline std::vector<unsigned char> Bytes(const ByteArray& a) { return std::vector<unsigned char>(a.begin(), a.end()); }

#pragma once
// A four-float value of a pass (colours included): a vector property evaluated against a sheet,
// or four components each a constant or a float property of its own.
#include <cstring>
#include "Runtime/Shaders/FloatProperty.h"
#include "Runtime/Shaders/PropertyValueSheet.h"

namespace Prismel
{
class VectorProperty
{
public:
    VectorProperty() : m_NameID(-1) {}
    VectorProperty(float x, float y, float z, float w)
        : m_Components{ FloatProperty(x), FloatProperty(y), FloatProperty(z), FloatProperty(w) }, m_NameID(-1) {}
    explicit VectorProperty(FastPropertyName name) : m_NameID(name.index) {}

    // Component 0-3 (others are ignored); used while no vector property is set.
    void SetComponent(int index, const FloatProperty& component)
    {
        if (index >= 0 && index < 4)
            m_Components[index] = component;
    }
    const FloatProperty& GetComponent(int index) const { return m_Components[index & 3]; }

    void Evaluate(const PropertyValueSheet* properties, float out[4]) const
    {
        if (m_NameID != -1)
        {
            std::memcpy(out, GetVectorProperty(properties, m_NameID), sizeof(float) * 4);
            return;
        }
        for (int i = 0; i < 4; ++i)
            out[i] = m_Components[i].Evaluate(properties);
    }
    int GetNameID() const { return m_NameID; }

private:
    FloatProperty m_Components[4];
    int m_NameID;
};
}

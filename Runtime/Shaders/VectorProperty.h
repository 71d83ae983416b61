#pragma once
// A four-float value of a pass (colours included): a constant, or a property
// evaluated against a sheet. (Least form for the graphics device layer.)
#include <cstring>
#include "Runtime/Shaders/PropertyValueSheet.h"

namespace Prismel
{
class VectorProperty
{
public:
    VectorProperty() : m_Value{0, 0, 0, 0}, m_NameID(-1) {}
    VectorProperty(float x, float y, float z, float w) : m_Value{x, y, z, w}, m_NameID(-1) {}
    explicit VectorProperty(FastPropertyName name) : m_Value{0, 0, 0, 0}, m_NameID(name.index) {}

    void Evaluate(const PropertyValueSheet* properties, float out[4]) const
    {
        const float* v = m_NameID == -1 ? m_Value : GetVectorProperty(properties, m_NameID);
        std::memcpy(out, v, sizeof(float) * 4);
    }
    int GetNameID() const { return m_NameID; }

private:
    float m_Value[4];
    int m_NameID;
};
}

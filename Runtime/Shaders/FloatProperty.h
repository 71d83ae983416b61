#pragma once
// A float of a pass: a constant, or a property evaluated against a sheet (the sheet, then the
// global sheet, then the device's built-in values).
#include "Runtime/Shaders/PropertyValueSheet.h"

namespace Prismel
{
class FloatProperty
{
public:
    FloatProperty() : m_Value(0.0f), m_NameID(-1) {}
    explicit FloatProperty(float constant) : m_Value(constant), m_NameID(-1) {}
    explicit FloatProperty(FastPropertyName name) : m_Value(0.0f), m_NameID(name.index) {}

    float Evaluate(const PropertyValueSheet* properties) const
    {
        return m_NameID == -1 ? m_Value : GetFloatProperty(properties, m_NameID);
    }
    int GetNameID() const { return m_NameID; }

private:
    float m_Value;
    int m_NameID;
};
}

#pragma once
// Test support: a fresh global property sheet for a scope, the previous one restored after. A
// global texture property keeps pointers into the current device's built-in values, so a test
// with a device of its own that sets global textures must not leave them in the process's sheet.
#include "Runtime/Shaders/PropertyValueSheet.h"

class ScopedGlobalProperties
{
public:
    ScopedGlobalProperties() : m_Previous(Prismel::GetGlobalProperties()) { Prismel::SetGlobalProperties(&sheet); }
    ~ScopedGlobalProperties() { Prismel::SetGlobalProperties(m_Previous); }
    ScopedGlobalProperties(const ScopedGlobalProperties&) = delete;
    ScopedGlobalProperties& operator=(const ScopedGlobalProperties&) = delete;

    Prismel::PropertyValueSheet sheet;

private:
    Prismel::PropertyValueSheet* m_Previous;
};

#pragma once
// Test support: a fresh global property sheet for a scope, the previous one restored after. A
// global texture property keeps pointers into the current device's built-in values, so a test
// with a device of its own that sets global textures must not leave them in the process's sheet.
// The shader library is started first, so that the sheet restored is the one it publishes (it
// publishes it only once).
#include "External/prismel/Library/ShaderParser.h"
#include "Runtime/Shaders/PropertyValueSheet.h"

class ScopedGlobalProperties
{
public:
    ScopedGlobalProperties() : m_Previous(StartedGlobalProperties()) { Prismel::SetGlobalProperties(&sheet); }
    ~ScopedGlobalProperties() { Prismel::SetGlobalProperties(m_Previous); }
    ScopedGlobalProperties(const ScopedGlobalProperties&) = delete;
    ScopedGlobalProperties& operator=(const ScopedGlobalProperties&) = delete;

    Prismel::PropertyValueSheet sheet;

private:
    static Prismel::PropertyValueSheet* StartedGlobalProperties()
    {
        Prismel::InitPrismel();
        return Prismel::GetGlobalProperties();
    }

    Prismel::PropertyValueSheet* m_Previous;
};

/*
 * Keeps messages in a set ordered by line and text, to which the parse adds its own under API 0
 * and the build adds compile messages under a non-zero one.
 */
#include "External/prismel/Library/ShaderErrorList.h"
#include "Runtime/GfxDevice/GpuProgram.h"

void ShaderErrorList::AddShaderError(const EngineString& message, int line, bool warning, UInt8 api)
{
    ShaderError error{ message, EngineString(), line, warning, api };
    // An insert that matches an existing line and text changes nothing, so the first message's
    // severity and API byte remain.
    m_Errors.insert(error);
}

void ShaderErrorList::AddProgramErrors(const GpuProgramCreationOutput& output, UInt8 api)
{
    for (const GpuProgramCreationOutput::Error& e : output.errors)
        AddShaderError(e.message, e.line, e.warning, api);
}

bool ShaderErrorList::HasErrors() const
{
    for (const ShaderError& e : m_Errors)
        if (!e.warning)
            return true;
    return false;
}

void ShaderErrorList::ClearParseMessages()
{
    for (ErrorSet::iterator it = m_Errors.begin(); it != m_Errors.end();)
    {
        // erase returns the next element, so the iterator advances only when nothing is removed.
        if (it->api == 0)
            it = m_Errors.erase(it);
        else
            ++it;
    }
}

const ShaderError* ShaderErrorList::Find(const char* fragment) const
{
    for (const ShaderError& e : m_Errors)
        if (e.message.find(fragment) != EngineString::npos)
            return &e;
    return nullptr;
}

#pragma once
// The messages of one shader parse and build: errors and warnings ordered by line and then by
// text; a message with the same line and text as one already present is not added again.
#include <set>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Utilities/BaseTypes.h"
#include "Runtime/Utilities/EngineString.h"

struct GpuProgramCreationOutput;

struct ShaderError
{
    EngineString message;
    EngineString messageDetails; // empty for the parser's messages
    int line;                    // -1 or 0 when no line applies
    bool warning;
    UInt8 api;                   // graphics API; 0 for messages of the parse

    bool operator<(const ShaderError& o) const
    {
        return line != o.line ? line < o.line : message < o.message;
    }
};

class ShaderErrorList
{
public:
    typedef std::set<ShaderError, std::less<ShaderError>, stl_allocator<ShaderError, kMemShaderId> > ErrorSet;

    void AddShaderError(const EngineString& message, int line, bool warning, UInt8 api = 0);
    // Takes over the compile messages a device left in a program creation's output.
    void AddProgramErrors(const GpuProgramCreationOutput& output, UInt8 api);
    // True when any message is an error (warnings do not count).
    bool HasErrors() const;
    // Removes the messages of the parse (API byte 0).
    void ClearParseMessages();
    void Clear() { m_Errors.clear(); }
    const ErrorSet& GetErrors() const { return m_Errors; }
    // The first message whose text contains the fragment; null when none (tests and tools).
    const ShaderError* Find(const char* fragment) const;

private:
    ErrorSet m_Errors;
};

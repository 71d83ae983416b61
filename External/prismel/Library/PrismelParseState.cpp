/*
 * Holds the objects a parse has under construction and the helpers that scanner and parser actions
 * share. Scopes form a stack of StateBlock copies, so a nested scope inherits the values around it
 * and its changes vanish when it is popped. Token texts come from a temporary allocator between
 * BeginTokenTexts and EndTokenTexts, and from the heap outside that span.
 */
#include "External/prismel/Library/PrismelParseState.h"
#include <cstdio>
#include <cstring>
#include "External/prismel/Library/ShaderErrorList.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/StackAllocator.h"

namespace Prismel
{
namespace
{
StackAllocator* s_TokenTexts = nullptr;
}

ParseState& GetParseState()
{
    static ParseState* s_State = VORNA_NEW(ParseState, kMemShader)();
    return *s_State;
}

EngineString& GetCurrentShaderName()
{
    static EngineString* s_Name = VORNA_NEW(EngineString, kMemShader)();
    return *s_Name;
}

void ParseState::PushScope()
{
    // The new block is a full copy of the enclosing one; the first push on an empty stack starts
    // from MakeDefault.
    StateBlock* block = VORNA_NEW(StateBlock, kMemShader)(scopes.empty() ? StateBlock::MakeDefault() : *scopes.back());
    scopes.push_back(block);
}

void ParseState::PopScope()
{
    // The bottom scope stays until the parse ends.
    if (scopes.size() <= 1)
        return;
    VORNA_DELETE(scopes.back(), kMemShader);
    scopes.pop_back();
}

void ParseState::ClearProgramSlots()
{
    for (SubProgramList*& slot : programSlots)
    {
        VORNA_DELETE(slot, kMemShader);
        slot = nullptr;
    }
}

void ParseState::Reset()
{
    // Pass items, programSlots, programList, subProgram and grabPass are each deleted here, so an
    // object handed from one owner to another must have its old pointer cleared or it is freed
    // twice.
    for (StateBlock* block : scopes)
        VORNA_DELETE(block, kMemShader);
    scopes.clear();
    for (PassItem* item : passItems)
        VORNA_DELETE(item, kMemShader);
    passItems.clear();
    texStages.clear();
    stage = IntTexStage();
    ClearProgramSlots();
    VORNA_DELETE(programList, kMemShader);
    programList = nullptr;
    VORNA_DELETE(subProgram, kMemShader);
    subProgram = nullptr;
    subProgramSkipped = false;
    currentConstantBuffer = -1;
    tagMap.clear();
    bindings = ShaderChannelBindings();
    VORNA_DELETE(grabPass, kMemShader);
    grabPass = nullptr;
    properties.clear();
    textureOptions = PropertyDecl();
    keywordList.clear();
}

void BeginTokenTexts()
{
    EndTokenTexts();
    s_TokenTexts = VORNA_NEW(StackAllocator, kMemShader)(32768, "ALLOC_TEMP_STRINGS");
}

void EndTokenTexts()
{
    VORNA_DELETE(s_TokenTexts, kMemShader);
    s_TokenTexts = nullptr;
}

char* AllocateTokenText(const char* text, size_t length)
{
    char* copy = s_TokenTexts != nullptr ? static_cast<char*>(s_TokenTexts->Allocate(length + 1, 1))
                                         : static_cast<char*>(VORNA_MALLOC(kMemShader, length + 1));
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

void FreeTokenText(char* text)
{
    if (text == nullptr)
        return;
    // The allocator is chosen by the present state, not by where the text came from, so free a
    // text on the same side of Begin and End as it was allocated.
    if (s_TokenTexts != nullptr)
        s_TokenTexts->Deallocate(text);
    else
        VORNA_FREE(kMemShader, text);
}

void AddParseMessage(const char* message, bool warning)
{
    if (GetParseState().errors != nullptr)
        GetParseState().errors->AddShaderError(message, PrismelGetLine(), warning);
}

void PrismelError(const char* message)
{
    // Set before the message is added, so the parse is marked as failed even when no error list is
    // attached.
    GetParseState().parseError = true;
    EngineString text("Parse error: ");
    text += message;
    AddParseMessage(text.c_str(), false);
}
}

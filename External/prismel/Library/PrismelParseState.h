#pragma once
// The process-wide state one Prismel parse shares between the scanner, the parser's actions
// and the parse entry: the message list, the scope stack, the intermediate shader and the
// objects under construction, and the token-text allocator. Main thread only; one parse at a
// time. Everything under construction is owned here, so a failed parse frees it in Reset.
#include <cstddef>
#include "External/prismel/Library/PrismelIntermediate.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class ShaderErrorList;

// Token values of the parser: a literal (nameID -1) or a property reference, and a colour of
// four values or one whole-vector reference (nameID != -1).
struct PrismelValue { float number; int nameID; };
struct PrismelColor { PrismelValue v[4]; int nameID; };
class StackAllocator;

namespace Prismel
{
struct ParseState
{
    ShaderErrorList* errors = nullptr;
    GfxDeviceKind renderer = kGfxDeviceKindNull;
    bool parseError = false; // PrismelError ran: the parse fails even if the grammar accepted
    IntermediateShader* shader = nullptr;
    ShaderVector<StateBlock*> scopes;
    // Under construction (each reset when its construct starts):
    ShaderVector<PassItem*> passItems;          // of the current subshader
    ShaderVector<IntTexStage> texStages;        // of the current pass
    IntTexStage stage;                          // the current stage body
    SubProgramList* programSlots[Pass::kProgramSlotCount] = {};
    SubProgramList* programList = nullptr;      // the current "Program" block
    SubProgram* subProgram = nullptr;           // null while a skipped body is read
    bool subProgramSkipped = false;
    int currentConstantBuffer = -1;
    ShaderTagMap tagMap;                        // the current tag list
    ShaderChannelBindings bindings;             // the current bind list
    PassItem* grabPass = nullptr;
    ShaderVector<PropertyDecl> properties;
    PropertyDecl textureOptions;                // options of the texture property being read
    ShaderVector<EngineString> keywordList;

    StateBlock& Top() { return *scopes.back(); }
    void PushScope();
    void PopScope();
    // Frees every object under construction and every scope (the shader is left alone).
    void Reset();
    void ClearProgramSlots();
};

ParseState& GetParseState();

// The shader name the last parse set ("Shader" STRING); empty before.
EngineString& GetCurrentShaderName();

// Token texts come from the 32768-byte stack allocator "ALLOC_TEMP_STRINGS" that exists while
// a parse runs (Begin/End around the scanner); each consuming action gives its text back.
void BeginTokenTexts();
void EndTokenTexts();
char* AllocateTokenText(const char* text, size_t length);
void FreeTokenText(char* text);

// Adds "Parse error: %s" with the message at the current line (scanner and parser).
void PrismelError(const char* message);
// Adds a message of the parse at the current line.
void AddParseMessage(const char* message, bool warning);
}

// The scanner (generated): begin over a copy of the text, next token (0 at the end), end.
void PrismelScanBegin(const char* text, size_t length);
int PrismelLex();
void PrismelScanEnd();
int PrismelGetLine();
// The parser (generated): 0 success, 1 syntax or scanner error, 2 stack exhausted.
int PrismelParse();

#pragma once
// The Prismel parse entry: the process-wide globals (global property sheet, default texture
// environments), the parse of a shader text into the intermediate shader, and the checks the
// parser's actions use (subprogram selection per renderer, channel bindings). Main thread only.
#include <cstddef>
#include "External/prismel/Library/PrismelIntermediate.h"
#include "External/prismel/Library/ShaderErrorList.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include "Runtime/Shaders/IntShader.h"

namespace Prismel
{
class PropertyValueSheet;
class TexEnv;
class SubShader;

// Once: global maximum LOD, the global property sheet, the six default texture environments
// (environment d has dimension d). Later calls do nothing.
void InitPrismel();
// Releases the globals, the property-name, tag-name and keyword tables, and empties the
// current shader name and the scope stack.
void CleanupPrismel();
// The default environment of a dimension (0-5); null before InitPrismel. The global sheet is
// published through SetGlobalProperties.
TexEnv* GetDefaultTexEnv(int dimension);

// Parses one shader text. Null when the parser failed (the messages say why); otherwise the
// intermediate shader, which the caller deletes with VORNA_DELETE under kMemShader. Messages
// of "#error", "Shader program ..." and the binding check are errors in the list even when an
// intermediate shader is returned.
IntermediateShader* ParseShaderText(const char* text, size_t length, GfxDeviceKind renderer, ShaderErrorList& errors);

// Whether a tagged subprogram is left out on a renderer (an empty or null tag never is).
// Direct3D 11 below feature level 10.0 (gGraphicsCaps) needs "d3d11" and "_9x".
bool IsSubProgramSkipped(GfxDeviceKind renderer, const char* tag);

// Whether a source channel (0-5, -1 unknown) may feed a target slot (1-28); otherwise adds
// "Invalid channel binding (%d to %d)" (line 0) and answers false.
bool CheckChannelBinding(int source, int target, ShaderErrorList& errors);
// The checked form the "BindChannels" block uses: binds the named source when the pair is valid.
void CheckChannelBinding(const char* sourceName, int target, ShaderChannelBindings& bindings, ShaderErrorList& errors);

// Shaders named in a text ("UsePass", "Fallback", "Dependency") are found through this lookup
// (the shader name registry installs it); null finds nothing.
void SetReferencedShaderLookup(IntShaderLookupFn lookup);
IntShader* FindReferencedShader(const char* shaderName);

// The parse entry: clears the parse messages, parses, and builds the runtime shader when the
// list holds no error. outIntermediate (may be null) receives the intermediate shader, which
// the caller deletes. Null when parsing failed, errors were reported, or no subshader can run
// (then, unless the text turned its fallback off, the warning "No subshaders can run on this
// graphics card"). The result is the caller's (VORNA_DELETE under kMemShader).
IntShader* ParseShader(const char* text, size_t length, bool isBaked, IntermediateShader** outIntermediate,
                       ShaderErrorList& errors, GfxDeviceKind renderer);
// Builds the runtime shader of a parsed text on the current device (never null).
IntShader* BuildRuntimeShader(IntermediateShader& shader, bool isBaked, ShaderErrorList& errors);
// Appends to the subshader the passes named by "Shader/Path/PASSNAME" (the first subshader of
// the referenced shader, exact name); false when it added none.
bool ResolveUsePass(SubShader& subShader, const char* name, ShaderErrorList& errors);
}

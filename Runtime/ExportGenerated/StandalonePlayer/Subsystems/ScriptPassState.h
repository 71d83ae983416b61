#pragma once
// The pass a script made current with Material.SetPass, read by the immediate drawing calls of
// Graphics and Renderer: the instance ID of that material's shader (0 until the first pass) and
// the channel bindings its SetPass returned (null when none). Main thread only.
class ShaderChannelBindings;

extern int gScriptPassShader;
extern const ShaderChannelBindings* gScriptPassChannels;

// Whether a pass was made current and its shader is still alive.
bool HasScriptPass();

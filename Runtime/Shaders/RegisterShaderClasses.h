#pragma once
// Puts Shader (48), Material (21), ScriptMapper (94), ComputeShader (72) and CGProgram (109), with their transfer
// slots, in place of their placeholders. Before RegisterAllClasses.
void RegisterShaderClasses();

#pragma once
// The data-folder tool's fillers of the internal shaders the camera pipeline finds by name:
//   "blitCopyShader":  "Hidden/BlitCopy", one pass that copies _MainTex (depth test always, no
//                      depth write, no culling, no fog): the image effects' and Graphics.Blit's copy.
#include <string>

class Object;

const char* GetBuiltinBlitCopyShaderText();
bool FillBlitCopyShader(Object& object, std::string& error);

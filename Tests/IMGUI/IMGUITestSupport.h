#pragma once
// The GUI tests' built-in shaders: "Internal-GUITexture.shader", "Internal-GUITextureClip.shader"
// and "Internal-GUITextureClipText.shader" made under their built-in instance IDs (once per
// process, kept for it), each a plain textured pass so that draws reach the device.
namespace IMGUITestSupport
{
void MakeBuiltinGUIShaders();
}

Shader "Fuzz/Programs" {
SubShader { Pass {
 Program "vp" {
  SubProgram "opengl " { Keywords { "SPOT" "SHADOWS_NATIVE" } Bind "vertex" Vertex Bind "normal" Normal
   Vector 0 [_A] Vector 1 [_B] 3 Matrix 4 [_M] Matrix 8 [_N] 3 Float 12 [_F]
   ConstBuffer "CB" 20 Vector 0 [_C] BindCB "CB" 1 SetTexture 0 [_T] 2D 1 SetTexture 1 [_U] Cube SetTexture [_V] 3D SetBuffer 2 [_Buf]
   "!!ARBvp1.0\nEND\n" }
  SubProgram "d3d11 " { "vs_4_0 x" }
  SubProgram { "vs_2_0" }
 }
 Program "fp" { SubProgram "d3d11_9x " { "ps_4_0_level_9_1 y" } }
} }
Fallback Off
}

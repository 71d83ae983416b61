Shader "Default" {
SubShader { Pass {
 Program "vp" {
  SubProgram "d3d11 " { Bind "vertex" Vertex ConstBuffer "VornaPerDraw" 336 Matrix 0 [glstate_matrix_mvp] BindCB "VornaPerDraw" 0 "vs_4_0 x" }
  SubProgram "d3d11_9x " { Bind "vertex" Vertex ConstBuffer "VornaPerDraw" 336 Matrix 0 [glstate_matrix_mvp] BindCB "VornaPerDraw" 0 "vs_4_0_level_9_1 x" }
 }
 Program "fp" { SubProgram "d3d11 " { "ps_4_0 x" } SubProgram "d3d11_9x " { "ps_4_0_level_9_1 x" } }
} }
SubShader { Tags { "ForceSupported" = "True" } Pass { Cull Off SetTexture [Dummy] { ConstantColor (1,0,1,1) combine constant } } }
}

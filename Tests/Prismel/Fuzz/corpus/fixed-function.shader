Shader "Fuzz/Fixed" {
Properties {
 [HideInInspector] _Color ("Main Color", Color) = (1,0.5,0.5,1)
 _MainTex ("Base (RGB)", 2D) = "white" { TexGen CubeReflect Matrix [_Rot] }
 _Cut ("Cutoff", Range(0,1)) = 0.5
}
Category {
 ZWrite Off Tags { "Queue" = "Transparent" }
 SubShader {
  LOD 100
  Pass {
   Name "BASE"
   Material { Diffuse [_Color] Ambient (1,1,1) }
   Lighting On SeparateSpecular On ColorMaterial AmbientAndDiffuse
   Blend SrcAlpha OneMinusSrcAlpha, One Zero BlendOp Add
   AlphaTest Greater [_Cut] ColorMask RGB Cull Front Offset -1, -1
   Fog { Mode Exp2 Density 0.5 Color (0,0,0,0) }
   BindChannels { Bind "vertex", Vertex Bind "texcoord", TexCoord0 }
   SetTexture [_MainTex] { ConstantColor (1,1,1,1) combine texture * primary double, texture alpha * constant }
   SetTexture [_MainTex] { combine previous lerp(texture) constant Matrix [_M] }
  }
  GrabPass { Name "grab" Tags { "A" = "B" } "_Grab" }
  UsePass "Other/Shader/BASE"
 }
}
Fallback "Diffuse", 1
CustomEditor "Ed"
Dependency "X" = "Y"
}

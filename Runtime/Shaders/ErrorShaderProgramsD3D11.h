#pragma once
// The built-in error shader's Direct3D 11 programs as shader-asset letters ('a'-'p', two per
// byte): containers written by the Direct3D 11 shader bytecode builder (with their shader-model
// 2 twins for feature level 9). Generated: the Direct3D 11 program tests print this file anew
// when the builder's output differs.
#define VORNA_ERROR_SHADER_D3D11_VERTEX \
    "eefiecedbogbbnghffniaihlfcepgdjcpmchjjafabaaaaaabeacaaaaaeaaaaaadaaaaaaageaaaaaajiaaaaaahiabaaaa" \
    "ejfdeheocmaaaaaaabaaaaaaaiaaaaaacaaaaaaaaaaaaaaaaaaaaaaaadaaaaaaaaaaaaaaapapaaaafaepfdejfeejepeo" \
    "aaklklklepfdeheocmaaaaaaabaaaaaaaiaaaaaacaaaaaaaaaaaaaaaabaaaaaaadaaaaaaaaaaaaaaapaaaaaafdfgfpfa" \
    "epfdejfeejepeoaafdeieefcniaaaaaaeaaaabaadgaaaaaafjaaaaaeaciacaaaaaaaaaaaaeaaaaaafpaaaaadpcbabaaa" \
    "aaaaaaaaghaaaaaepccabaaaaaaaaaaaabaaaaaagiaaaaacabaaaaaadiaaaaaipcaabaaaaaaaaaaaegiocaaaaaaaaaaa" \
    "aaaaaaaaagbabaaaaaaaaaaadcaaaaakpcaabaaaaaaaaaaaegiocaaaaaaaaaaaabaaaaaafgbfbaaaaaaaaaaaegaobaaa" \
    "aaaaaaaadcaaaaakpcaabaaaaaaaaaaaegiocaaaaaaaaaaaacaaaaaakgbkbaaaaaaaaaaaegaobaaaaaaaaaaadcaaaaak" \
    "pccabaaaaaaaaaaaegiocaaaaaaaaaaaadaaaaaapgbpbaaaaaaaaaaaegaobaaaaaaaaaaadoaaaaabebgpgodjjeaaaaaa" \
    "jeaaaaaaaaacpoppgaaaaaaadeaaaaaaabaaceaaaaaadeaaaaaadeaaaaaaceaaabaadaaaaaaaaaaadpaaaaaaaaaaaaaa" \
    "aaaaeaaaabacpoppbpaaaaacafaaaaiaaaaaapjaafaaaaadaaaaapiaaaaaoekaaaaaaajaaeaaaaaeaaaaapiaabaaoeka" \
    "aaaaffjaaaaaoeiaaeaaaaaeaaaaapiaacaaoekaaaaakkjaaaaaoeiaaeaaaaaeaaaaapmaadaaoekaaaaappjaaaaaoeia" \
    "ppppaaaa"
#define VORNA_ERROR_SHADER_D3D11_PIXEL \
    "eefiecedafngjjklldmkmokinpabakppmgalopogabaaaaaabiabaaaaaeaaaaaadaaaaaaaeaaaaaaaheaaaaaaleaaaaaa" \
    "ejfdeheoaiaaaaaaaaaaaaaaaiaaaaaaepfdeheocmaaaaaaabaaaaaaaiaaaaaacaaaaaaaaaaaaaaaaaaaaaaaadaaaaaa" \
    "aaaaaaaaapaaaaaafdfgfpfegbhcghgfheaaklklfdeieefcdiaaaaaaeaaaaaaaaoaaaaaagfaaaaadpccabaaaaaaaaaaa" \
    "dgaaaaaipccabaaaaaaaaaaaaceaaaaaaaaaiadpaaaaaaaaaaaaiadpaaaaiadpdoaaaaabebgpgodjfmaaaaaafmaaaaaa" \
    "aaacppppcmaaaaaadaaaaaaaabaaceaaaaaadaaaaaaadaaaaaaaceaaaaaadaaaaaaaaaaaakaaaaaaaaaaaaaaabacpppp" \
    "fbaaaaafakaaapkaaaaaiadpaaaaaaaaaaaaiadpaaaaiadpabaaaaacaaaiapiaakaaoekappppaaaa"

#LINE 12
/* a /* nested */ comment */ Shader "Fuzz/Directives" {#warning careful
// line
SubShader { Pass { ZTest LEqual ZTest Off } }
}€ trailing
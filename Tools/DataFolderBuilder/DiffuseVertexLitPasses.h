#pragma once
// The built-in diffuse shader's vertex-lit passes, part of its first subshader:
//   VERTEX:   fixed-function lighting with _Color as diffuse and ambient material colour,
//             rgb = _MainTex * lit colour * 2, alpha = _MainTex.a * lit alpha;
//   VERTEXLM: no lighting; rgb = _MainTex * lightmap ("vorna_Lightmap" through
//             "vorna_LightmapMatrix" at the second texture coordinate) * 2 * _Color, alpha _MainTex.a * _Color.a.
#include <string>

// The two passes' text, to append inside the first subshader.
std::string DiffuseVertexLitPasses();

#pragma once
// Hide flags of objects the engine makes for itself (materials, textures and
// shaders built at run time).

// Hidden in the hierarchy, never saved, not editable (1 | 4 | 8).
const int kHiddenNotSaved = 13;

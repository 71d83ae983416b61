#pragma once
// Positions in the built-in vector table of the values the OpenGL ES 2.0 device writes for its
// generated programs ("_glesFFColor", "_glesTextureEnvColor0" to 7, the front material, the
// alpha-test reference and the fog values); looked up by name on first use.

struct GLES20BuiltinVectors
{
    int ffColor;
    int envColor0;          // units 1 to 7 follow
    int matEmission;
    int matAmbient;
    int matDiffuse;
    int matSpecular;
    int matShininess;
    int alphaTestReference;
    int fogColor;
    int fogParams;
};

const GLES20BuiltinVectors& GetGLES20BuiltinVectors();

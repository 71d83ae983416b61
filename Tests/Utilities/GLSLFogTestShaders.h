#pragma once
// Small shader texts shared by the fog patcher's text tests and its compile tests on Mesa.

// A desktop program in the backend's two-section form.
static const char kDesktopFogTestProgram[] =
    "#ifdef VERTEX\n"
    "void main() {\n"
    "  gl_Position = ftransform();\n"
    "}\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "void main() {\n"
    "  gl_FragColor = vec4(0.25, 0.5, 0.75, 1.0);\n"
    "}\n"
    "#endif\n";

static const char kESFogTestVertex[] =
    "attribute vec4 _glesVertex;\n"
    "void main() {\n"
    "  gl_Position = _glesVertex;\n"
    "}\n";

static const char kESFogTestFragment[] =
    "precision mediump float;\n"
    "void main() {\n"
    "  gl_FragColor = vec4(0.25, 0.5, 0.75, 1.0);\n"
    "}\n";

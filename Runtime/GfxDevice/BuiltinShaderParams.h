#pragma once
// Built-in shader parameters: fixed name tables whose positions are their
// indices, the tag bits their property IDs carry, and name lookups.
// The lookup lists are built by InitializeBuiltinShaderParamNames (run by the
// property-name registry when it interns its first name, or by the first lookup)
// and freed by CleanupBuiltinShaderParamNames.

enum
{
    kShaderInstanceMatCount = 15,
    kShaderInstanceVecCount = 1,
    kShaderVecCount = 118,
    kShaderMatCount = 15,
    kShaderTexEnvCount = 14,
};

// Per-object matrices (not property IDs; programs find them by name).
enum BuiltinShaderInstanceMatrixParam
{
    kShaderInstanceMatMVP = 0, kShaderInstanceMatMV, kShaderInstanceMatM, kShaderInstanceMatInvM,
    kShaderInstanceMatTransMV, kShaderInstanceMatInvTransMV, kShaderInstanceMatTexture0,
    kShaderInstanceMatNormalMatrix = 14,
};
enum BuiltinShaderInstanceVectorParam { kShaderInstanceVecScale = 0 };

// Indices into the vector and matrix tables that the device layer itself writes.
enum BuiltinShaderVectorParam
{
    kShaderVecLightColor0 = 0, kShaderVecLightPosition0 = 8, kShaderVecLightSpotDirection0 = 16,
    kShaderVecLightAtten0 = 24, kShaderVecLightModelAmbient = 32, kShaderVecFogStart = 73, kShaderVecFogEnd = 74,
    kShaderVecFogDensity = 75, kShaderVecFogColor = 76,
};
enum BuiltinShaderMatrixParam
{
    kShaderMatView = 0, kShaderMatProj = 1, kShaderMatViewProj = 2, kShaderMatWorldToCamera = 3,
    kShaderMatCameraToWorld = 4, kShaderMatWorldToShadow = 5,
};

// Tags of built-in property IDs (top two bits) and the mask of the table index.
enum
{
    kShaderPropBuiltinVectorMask = 0x40000000,
    kShaderPropBuiltinMatrixMask = int(0x80000000u),
    kShaderPropBuiltinTexEnvMask = int(0xC0000000u),
    kShaderPropBuiltinMask = int(0xC0000000u),
    kShaderPropBuiltinIndexMask = 0x3FFFFFFF,
};

inline bool IsShaderPropBuiltin(int id) { return id != -1 && (id & kShaderPropBuiltinMask) != 0; }
inline bool IsShaderPropBuiltinVector(int id) { return id != -1 && (id & kShaderPropBuiltinMask) == kShaderPropBuiltinVectorMask; }
inline bool IsShaderPropBuiltinMatrix(int id) { return id != -1 && (id & kShaderPropBuiltinMask) == kShaderPropBuiltinMatrixMask; }
inline bool IsShaderPropBuiltinTexEnv(int id) { return id != -1 && (id & kShaderPropBuiltinMask) == kShaderPropBuiltinTexEnvMask; }
inline int GetBuiltinPropIndex(int id) { return id & kShaderPropBuiltinIndexMask; }

// The name at an index of a table; null outside the table.
const char* GetBuiltinVectorParamName(int index);
const char* GetBuiltinMatrixParamName(int index);
const char* GetBuiltinTextureParamName(int index);
const char* GetBuiltinInstanceMatrixParamName(int index);
const char* GetBuiltinInstanceVectorParamName(int index);

// True when the name is in that table (aliases included); the index goes to outIndex when given.
bool FindBuiltinInstanceMatrixParam(const char* name, int* outIndex = nullptr);
bool FindBuiltinInstanceVectorParam(const char* name, int* outIndex = nullptr);
bool FindBuiltinVectorParam(const char* name, int* outIndex = nullptr);
bool FindBuiltinMatrixParam(const char* name, int* outIndex = nullptr);
bool FindBuiltinTextureParam(const char* name, int* outIndex = nullptr);

// Builds the five sorted lookup lists; a second call does nothing. Not thread-safe:
// the property-name registry calls it under its lock.
void InitializeBuiltinShaderParamNames();
void CleanupBuiltinShaderParamNames();

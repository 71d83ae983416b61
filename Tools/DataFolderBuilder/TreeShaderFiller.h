#pragma once
// The data-folder tool's "treeShader", "treeImposterShader" and "billboardTreeShader" fillers: a
// Shader becomes one of the terrain's built-in tree shaders.
//
// "Nature/Soft Occlusion" draws a tree prototype's mesh as the tree renderer hands it over: each
// vertex scaled by "_Scale", turned by "_TerrainEngineBendTree" and pulled towards the plane
// "_SquashPlaneNormal" by 1 - "_SquashAmount"; "_Color" times "_MainTex", cut below "_Cutoff", lit
// as the built-in diffuse pass lights. Its "BillboardShader" is "Hidden/TerrainEngine/Soft
// Occlusion Imposter", which the imposter camera draws the prototype's picture with: the mesh
// unscaled and unlit, "_Color" times "_MainTex", alpha 1.
// "Hidden/TerrainEngine/BillboardTree" draws the billboards: each vertex moved from the tree's foot
// by its corner offset (texture coordinates 1) along "_TreeBillboardCameraRight" and
// "_TreeBillboardCameraUp", the imposter atlas "_MainTex" sampled at (u, bottom or top) times the
// vertex colour, cut where the picture is empty.
#include <string>

class Object;

const char* GetBuiltinTreeShaderText();
const char* GetBuiltinTreeImposterShaderText();
const char* GetBuiltinBillboardTreeShaderText();
bool FillTreeShader(Object& object, std::string& error);
bool FillTreeImposterShader(Object& object, std::string& error);
bool FillBillboardTreeShader(Object& object, std::string& error);

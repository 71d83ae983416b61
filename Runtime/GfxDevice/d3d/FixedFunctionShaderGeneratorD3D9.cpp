// Generated fixed-function vertex programs. Index: the fragment library / choosing fragments /
// linking / the cache.
#include "Runtime/GfxDevice/d3d/FixedFunctionShaderGeneratorD3D9.h"
#include <cstring>
#include <vector>
#include "Platform/D3D9/D3DX9Shader.h"
#include "Runtime/GfxDevice/d3d/GpuProgramsD3D.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kFixedFunctionShaderGeneratorSource[] = "Runtime/GfxDevice/d3d/FixedFunctionShaderGeneratorD3D9.cpp";

// Bit k stands for entry k of the input tables in LinkFragments, so the order here and there must
// agree.
enum { kInPosition = 1, kInNormal = 2, kInUV0 = 4, kInUV1 = 8, kInColor = 16 };
// Bit k asks for entry k of kDependencyFragments; a new bit needs a new entry there and a longer
// loop in AddFragment.
enum { kDepEyePosition = 1, kDepEyeNormal = 2, kDepView = 4, kDepReflection = 8, kDepNormal = 16 };
const int kDependencyFragments[5] = {kFFEyePosition, kFFEyeNormal, kFFViewVector, kFFReflection, kFFNormal};

// A light record is four registers from c60: position, direction towards the light, colour, and
// the terms spot scale, spot cosine, squared range and quadratic attenuation. The loop keeps its
// register offset in the unused w of the eye normal, starting from the c48 component of its light
// kind and adding 4 per light. The slt result is 1 only for surfaces facing the light, which keeps
// negative light out of the sum.
const char kDirectionalLights[] =
    "mov $O_CNOR.w, c48.y\nrep i1\n  mova a0.x, $O_CNOR.w\n  dp3 $TMP0.x, $O_CNOR, c61[a0.x]\n"
    "  slt $TMP0.w, c45.x, $TMP0.x\n  mul $TMP0.xyz, $TMP0.x, c62[a0.x]\n  mad $O_DIFF.xyz, $TMP0.w, $TMP0, $O_DIFF\n"
    "  add $O_CNOR.w, $O_CNOR.w, c45.y\nendrep\n";
// The attenuation is 1 / (1 + quadratic term * squared distance). The slt gives 1 beyond the
// range, and the mad then subtracts the attenuation from itself, leaving 0. With a quadratic term
// of 0.25 and a squared distance of 4 the factor is 0.5, or 0 if the squared range is below 4.
const char kPointLights[] =
    "mov $O_CNOR.w, c48.z\nrep i2\n  mova a0.x, $O_CNOR.w\n  add $TMP1.xyz, -$O_CPOS, c60[a0.x]\n"
    "  dp3 $TMP0.w, $TMP1, $TMP1\n  rsq $TMP1.w, $TMP0.w\n  mul $TMP1.xyz, $TMP1, $TMP1.w\n"
    "  dp3 $TMP1.x, $O_CNOR, $TMP1\n  slt $TMP1.y, c63[a0.x].z, $TMP0.w\n  mov $TMP1.z, c45.z\n"
    "  mad $TMP0.w, c63[a0.x].w, $TMP0.w, $TMP1.z\n  rcp $TMP0.w, $TMP0.w\n  mad $TMP0.w, $TMP1.y, -$TMP0.w, $TMP0.w\n"
    "  sge $TMP1.y, $TMP1.x, c45.x\n  mul $TMP2, $TMP1.x, c62[a0.x]\n  mul $TMP2, $TMP0.w, $TMP2\n"
    "  mad $O_DIFF.xyz, $TMP1.y, $TMP2, $O_DIFF\n  add $O_CNOR.w, $O_CNOR.w, c45.y\nendrep\n";
// Works like the point light loop, with a cone factor on top: the cosine to the spot axis less the
// edge cosine, times the spot scale, clamped to 0 to 1. Outside the cone it is 0.
const char kSpotLights[] =
    "mov $O_CNOR.w, c48.x\nrep i0\n  mova a0.x, $O_CNOR.w\n  add $TMP1.xyz, -$O_CPOS, c60[a0.x]\n"
    "  dp3 $TMP0.w, $TMP1, $TMP1\n  rsq $TMP1.w, $TMP0.w\n  mul $TMP1.xyz, $TMP1, $TMP1.w\n"
    "  dp3 $TMP1.w, $O_CNOR, $TMP1\n  dp3 $TMP1.x, $TMP1, c61[a0.x]\n  add $TMP1.x, $TMP1.x, -c63[a0.x].y\n"
    "  mul $TMP1.x, $TMP1.x, c63[a0.x].x\n  mov $TMP1.z, c45.z\n  mad $TMP1.y, c63[a0.x].w, $TMP0.w, $TMP1.z\n"
    "  rcp $TMP1.y, $TMP1.y\n  slt $TMP0.w, c63[a0.x].z, $TMP0.w\n  mad $TMP0.w, $TMP0.w, -$TMP1.y, $TMP1.y\n"
    "  max $TMP1.x, $TMP1.x, c45.x\n  min $TMP1.x, $TMP1.x, c45.z\n  mul $TMP0.w, $TMP0.w, $TMP1.x\n"
    "  sge $TMP1.x, $TMP1.w, c45.x\n  mul $TMP2, $TMP1.w, c62[a0.x]\n  mul $TMP2, $TMP0.w, $TMP2\n"
    "  mad $O_DIFF.xyz, $TMP1.x, $TMP2, $O_DIFF\n  add $O_CNOR.w, $O_CNOR.w, c45.y\nendrep\n";
// The highlight uses the half vector: light direction plus view vector, normalised, dotted with
// the normal and raised to c47.w. The negative part is cut to 0 before pow. Multiplying by the
// facing flag keeps highlights off surfaces turned away from the light.
const char kDirectionalLightsSpecular[] =
    "mov $O_CNOR.w, c48.y\nrep i1\n  mova a0.x, $O_CNOR.w\n  mov $TMP0.xyz, c61[a0.x]\n"
    "  dp3 $TMP1.x, $O_CNOR, $TMP0\n  slt $TMP0.w, c45.x, $TMP1.x\n  mul $TMP1, $TMP1.x, c62[a0.x]\n"
    "  mad $O_DIFF.xyz, $TMP0.w, $TMP1, $O_DIFF\n  add $TMP0.xyz, $TMP0, $O_VIEW\n  nrm $TMP1.xyz, $TMP0\n"
    "  dp3 $TMP1.w, $TMP1, $O_CNOR\n  max $TMP1.w, $TMP1.w, c45.x\n  pow $TMP1.w, $TMP1.w, c47.w\n"
    "  mul $TMP1.w, $TMP1.w, $TMP0.w\n  mad $O_SPCL.xyz, $TMP1.w, c62[a0.x], $O_SPCL\n"
    "  add $O_CNOR.w, $O_CNOR.w, c45.y\nendrep\n";
// Diffuse and highlight share the attenuation in $TMP0.w and the facing flag in $TMP0.y, so both
// must survive until the last mad. $TMP1 is reused for the half vector once the diffuse part is
// done.
const char kPointLightsSpecular[] =
    "mov $O_CNOR.w, c48.z\nrep i2\n  mova a0.x, $O_CNOR.w\n  add $TMP1.xyz, -$O_CPOS, c60[a0.x]\n"
    "  dp3 $TMP0.w, $TMP1, $TMP1\n  rsq $TMP1.w, $TMP0.w\n  mul $TMP1.xyz, $TMP1, $TMP1.w\n"
    "  dp3 $TMP0.x, $O_CNOR, $TMP1\n  slt $TMP0.y, c63[a0.x].z, $TMP0.w\n  mov $TMP0.z, c45.z\n"
    "  mad $TMP0.w, c63[a0.x].w, $TMP0.w, $TMP0.z\n  rcp $TMP0.w, $TMP0.w\n  mad $TMP0.w, $TMP0.y, -$TMP0.w, $TMP0.w\n"
    "  sge $TMP0.y, $TMP0.x, c45.x\n  mul $TMP2, $TMP0.x, c62[a0.x]\n  mul $TMP2, $TMP0.w, $TMP2\n"
    "  mad $O_DIFF.xyz, $TMP0.y, $TMP2, $O_DIFF\n  add $TMP2.xyz, $TMP1, $O_VIEW\n  nrm $TMP1.xyz, $TMP2\n"
    "  dp3 $TMP1.w, $TMP1, $O_CNOR\n  max $TMP1.w, $TMP1.w, c45.x\n  pow $TMP1.w, $TMP1.w, c47.w\n"
    "  mul $TMP1.w, $TMP1.w, $TMP0.w\n  mul $TMP1.w, $TMP1.w, $TMP0.y\n  mad $O_SPCL.xyz, $TMP1.w, c62[a0.x], $O_SPCL\n"
    "  add $O_CNOR.w, $O_CNOR.w, c45.y\nendrep\n";
// $TMP0.w holds attenuation times cone factor and $TMP0.x the facing flag by the time the
// highlight is computed, so it fades at the cone's edge and with distance just as the diffuse part
// does.
const char kSpotLightsSpecular[] =
    "mov $O_CNOR.w, c48.x\nrep i0\n  mova a0.x, $O_CNOR.w\n  add $TMP1.xyz, -$O_CPOS, c60[a0.x]\n"
    "  dp3 $TMP0.w, $TMP1, $TMP1\n  rsq $TMP1.w, $TMP0.w\n  mul $TMP1.xyz, $TMP1, $TMP1.w\n"
    "  dp3 $TMP1.w, $O_CNOR, $TMP1\n  dp3 $TMP0.x, $TMP1, c61[a0.x]\n  add $TMP0.x, $TMP0.x, -c63[a0.x].y\n"
    "  mul $TMP0.x, $TMP0.x, c63[a0.x].x\n  mov $TMP0.z, c45.z\n  mad $TMP0.y, c63[a0.x].w, $TMP0.w, $TMP0.z\n"
    "  rcp $TMP0.y, $TMP0.y\n  slt $TMP0.w, c63[a0.x].z, $TMP0.w\n  mad $TMP0.w, $TMP0.w, -$TMP0.y, $TMP0.y\n"
    "  max $TMP0.x, $TMP0.x, c45.x\n  min $TMP0.x, $TMP0.x, c45.z\n  mul $TMP0.w, $TMP0.w, $TMP0.x\n"
    "  sge $TMP0.x, $TMP1.w, c45.x\n  mul $TMP2, $TMP1.w, c62[a0.x]\n  mul $TMP2, $TMP0.w, $TMP2\n"
    "  mad $O_DIFF.xyz, $TMP0.x, $TMP2, $O_DIFF\n  add $TMP2.xyz, $TMP1, $O_VIEW\n  nrm $TMP1.xyz, $TMP2\n"
    "  dp3 $TMP1.w, $TMP1, $O_CNOR\n  max $TMP1.w, $TMP1.w, c45.x\n  pow $TMP2.x, $TMP1.w, c47.w\n"
    "  mul $TMP2.x, $TMP2.x, $TMP0.w\n  mul $TMP2.x, $TMP2.x, $TMP0.x\n  mad $O_SPCL.xyz, $TMP2.x, c62[a0.x], $O_SPCL\n"
    "  add $O_CNOR.w, $O_CNOR.w, c45.y\nendrep\n";

const UInt32 kC45 = kFFConstNumbers, kC48 = kFFConstLightOffsets;
}  // namespace

// Two lines differ from the plain library: the sphere map ends (u, v, 0, 1), so that a matrix
// reading three or four components sees no intermediate values, and the emission taken from
// the vertex colour adds to the colour only (the alpha is the material diffuse alpha, as in the
// fixed pipeline).

const FixedFunctionFragment kFixedFunctionFragments[kFFFragmentCount] = {
    {kInPosition, kFFConstMVP, 0, false, 0, "", "",
     "dp4 oPos.x, $IPOS, c0\ndp4 oPos.y, $IPOS, c1\ndp4 oPos.z, $IPOS, c2\ndp4 oPos.w, $IPOS, c3\n"},
    {kInNormal, 0, 0, false, 0, "", "NORM", "mov $O_NORM, $INOR\n"},
    {0, 0, kDepNormal, false, 1, "NORM", "NORM", "nrm $TMP0.xyz, $O_NORM\nmov $O_NORM.xyz, $TMP0\n"},
    {kInPosition, 0, 0, false, 0, "", "OPOS", "mov $O_OPOS, $IPOS\n"},
    {kInPosition, kFFConstModelView, 0, false, 0, "", "CPOS",
     "mul $O_CPOS, $IPOS.y, c5\nmad $O_CPOS, c4, $IPOS.x, $O_CPOS\nmad $O_CPOS, c6, $IPOS.z, $O_CPOS\n"
     "mad $O_CPOS, c7, $IPOS.w, $O_CPOS\n"},
    {0, kFFConstNormalMatrix, kDepNormal, false, 0, "NORM", "CNOR",
     "mul $O_CNOR, $O_NORM.y, c9\nmad $O_CNOR, c8, $O_NORM.x, $O_CNOR\nmad $O_CNOR, c10, $O_NORM.z, $O_CNOR\n"},
    {0, 0, kDepEyePosition, false, 0, "CPOS", "VIEW",
     "dp3 $O_VIEW.w, $O_CPOS, $O_CPOS\nrsq $O_VIEW.w, $O_VIEW.w\nmul $O_VIEW, -$O_CPOS, $O_VIEW.w\n"},
    {0, 0, kDepEyeNormal | kDepView, false, 0, "CNOR VIEW", "REFL",
     "mov $O_REFL.xyz, $O_VIEW\ndp3 $O_REFL.w, $O_REFL, $O_CNOR\nadd $O_REFL.w, $O_REFL.w, $O_REFL.w\n"
     "mad $O_REFL.xyz, $O_REFL.w, $O_CNOR, -$O_REFL\n"},
    {0, kC45, kDepReflection, false, 1, "REFL", "SPHR",
     "mul $TMP0.xy, $O_REFL, $O_REFL\nadd $O_SPHR.w, $TMP0.y, $TMP0.x\nadd $O_SPHR.z, $O_REFL.z, c45.z\n"
     "mad $O_SPHR.z, $O_SPHR.z, $O_SPHR.z, $O_SPHR.w\nmul $O_SPHR.z, $O_SPHR.z, c45.y\nrsq $O_SPHR.z, $O_SPHR.z\n"
     "mad $O_SPHR.xy, $O_REFL, $O_SPHR.z, c45.w\nmov $O_SPHR.zw, c45.xxxz\n"},
    {kInUV0, 0, 0, false, 0, "", "UV0", "mov $O_UV0, $IUV0\n"},
    {kInUV1, 0, 0, false, 0, "", "UV1", "mov $O_UV1, $IUV1\n"},
    {0, 0, 0, false, 0, "$0", "", "mov oT$PARAM, $I_0\n"},
    {0, kFFConstTexMatrices, 0, true, 1, "$0", "",
     "mul $TMP0, $I_0.y, $TMPARAM1\nmad $TMP0, $TMPARAM0, $I_0.x, $TMP0\nadd oT$PARAM, $TMPARAM3, $TMP0\n"},
    {0, kFFConstTexMatrices, 0, true, 1, "$0", "",
     "mul $TMP0, $I_0.y, $TMPARAM1\nmad $TMP0, $TMPARAM0, $I_0.x, $TMP0\nmad $TMP0, $TMPARAM2, $I_0.z, $TMP0\n"
     "add oT$PARAM, $TMPARAM3, $TMP0\n"},
    {kInColor, 0, 0, false, 0, "", "", "mov oD0, $ICOL\n"},
    {0, kC45, 0, false, 0, "", "", "mov oD0, c45.z\n"},
    {0, kC45, 0, false, 0, "", "DIFF", "mov $O_DIFF, c45.xxxz\n"},
    {0, kC45 | kC48, kDepEyeNormal, false, 1, "CNOR", "DIFF", kDirectionalLights},
    {0, kC45 | kC48, kDepEyePosition | kDepEyeNormal, false, 3, "CNOR CPOS", "DIFF", kPointLights},
    {0, kC45 | kC48, kDepEyePosition | kDepEyeNormal, false, 3, "CNOR CPOS", "DIFF", kSpotLights},
    {0, kC45, 0, false, 0, "", "DIFF SPCL", "mov $O_DIFF, c45.xxxz\nmov $O_SPCL, c45.x\n"},
    {0, kC45 | kFFConstSpecular | kC48, kDepEyeNormal | kDepView, false, 2, "CNOR VIEW", "DIFF SPCL",
     kDirectionalLightsSpecular},
    {0, kC45 | kFFConstSpecular | kC48, kDepEyePosition | kDepEyeNormal | kDepView, false, 3, "CNOR CPOS VIEW",
     "DIFF SPCL", kPointLightsSpecular},
    {0, kC45 | kFFConstSpecular | kC48, kDepEyePosition | kDepEyeNormal | kDepView, false, 3, "CNOR CPOS VIEW",
     "DIFF SPCL", kSpotLightsSpecular},
    {0, kFFConstAmbient | kC45 | kFFConstDiffuse, 0, false, 0, "DIFF", "",
     "mul $O_DIFF, $O_DIFF, c46\nadd $O_DIFF.xyz, $O_DIFF, c44\nmin oD0, $O_DIFF, c45.z\n"},
    {0, kC45 | kFFConstSpecular, 0, false, 0, "SPCL", "", "mul $O_SPCL, $O_SPCL, c47\nmin oD1, $O_SPCL, c45.z\n"},
    {kInColor, kFFConstAmbient | kFFConstColorAmbient | kC45, 0, false, 0, "DIFF", "",
     "mul $O_DIFF, $O_DIFF, $ICOL\nmad $O_DIFF.xyz, $ICOL, c57, $O_DIFF\nadd $O_DIFF.xyz, $O_DIFF, c44\n"
     "min oD0, $O_DIFF, c45.z\n"},
    {kInColor, kFFConstAmbient | kC45 | kFFConstDiffuse, 0, false, 0, "DIFF", "",
     "mul $O_DIFF, $O_DIFF, c46\nadd $O_DIFF.xyz, c44, $O_DIFF\nadd $O_DIFF.xyz, $O_DIFF, $ICOL\n"
     "min oD0, $O_DIFF, c45.z\n"},
};

// Choosing fragments ------------------------------------------------------------------------------

void AddFragment(FixedFunctionFragmentList& list, int fragment, const char* parameter, int index)
{
    // An instance is a duplicate only if fragment, index and parameter text all agree. The eye
    // position wanted by both a light and a texture unit is computed once, while the copies for
    // units 0 and 1 are two instances.
    for (int i = 0; i < list.count; ++i)
    {
        const FixedFunctionFragmentList::Instance& other = list.instances[i];
        const bool sameName = (other.parameter == nullptr && parameter == nullptr) ||
                              (other.parameter != nullptr && parameter != nullptr &&
                               std::strcmp(other.parameter, parameter) == 0);
        if (other.fragment == fragment && other.index == index && sameName)
            return;
    }
    // The program runs in list order, so what a fragment depends on goes in ahead of it.
    // Reflection on an empty list gives normal, eye normal, eye position, view vector, reflection.
    // The duplicate test above ends the recursion for those already there.
    const UInt32 dependencies = kFixedFunctionFragments[fragment].dependencies;
    for (int bit = 0; bit < 5; ++bit)
        if (dependencies & (1u << bit))
            AddFragment(list, kDependencyFragments[bit]);
    // The caller is not told at once: the flag stays set, and LinkFragments refuses the whole list
    // rather than build a program that lacks a step.
    if (list.count == FixedFunctionFragmentList::kMaxInstances)
    {
        list.overflow = true;
        return;
    }
    list.instances[list.count++] = {fragment, parameter, index};
}

// The order of the calls is the order of the instructions, so values must be added before the
// fragments that change or read them.
void BuildFixedFunctionFragments(const FixedFunctionStateD3D9& key, FixedFunctionFragmentList& list)
{
    typedef FixedFunctionStateD3D9 Key;
    AddFragment(list, kFFPosition);
    if (key.GetBit(Key::kLightingBit))
    {
        // Normalising rewrites the object-space normal in place, so it has to come before the eye
        // normal that the light fragments pull in.
        if (key.GetBit(Key::kNormalizeBit))
            AddFragment(list, kFFNormalize);
        const bool specular = key.GetBit(Key::kSpecularBit);
        // Sets diffuse to (0, 0, 0, 1), and specular to 0 if used. The light loops add to these,
        // so it goes before them and the output fragments after them.
        AddFragment(list, specular ? kFFLightingStartSpecular : kFFLightingStart);
        if (key.GetBit(Key::kFirstLightKindBit + kLightDirectional))
            AddFragment(list, specular ? kFFDirectionalLightsSpecular : kFFDirectionalLights);
        if (key.GetBit(Key::kFirstLightKindBit + kLightPoint))
            AddFragment(list, specular ? kFFPointLightsSpecular : kFFPointLights);
        if (key.GetBit(Key::kFirstLightKindBit + kLightSpot))
            AddFragment(list, specular ? kFFSpotLightsSpecular : kFFSpotLights);
        const bool vertexColor = key.GetBit(Key::kVertexColorBit);
        // Colour material counts only if the vertices carry a colour; without one the material's
        // diffuse colour is used, whatever the mode.
        if (vertexColor && key.GetColorMaterial() == 1)
            AddFragment(list, kFFDiffuseOutColorEmission);
        else if (vertexColor && key.GetColorMaterial() == 2)
            AddFragment(list, kFFDiffuseOutColorAmbientDiffuse);
        else
            AddFragment(list, kFFDiffuseOut);
        if (specular)
            AddFragment(list, kFFSpecularOut);
    }
    else
        AddFragment(list, key.GetBit(Key::kVertexColorBit) ? kFFVertexColor : kFFWhite);

    // Both tables are indexed by the texture source and must agree: the fragment named here has to
    // write the value named below. Source 7 is treated as the first UV set.
    static const int kSourceFragments[8] = {kFFFirstUV, kFFSecondUV, kFFSphereMap, kFFObjectPosition,
                                            kFFEyePosition, kFFReflection, kFFEyeNormal, kFFFirstUV};
    static const char* const kSourceNames[8] = {"UV0", "UV1", "SPHR", "OPOS", "CPOS", "REFL", "CNOR", "UV0"};
    const int units = key.GetTexUnitCount() > 8 ? 8 : key.GetTexUnitCount();
    for (int unit = 0; unit < units; ++unit)
    {
        const int source = key.GetTexSource(unit);
        // Sphere map, reflection and eye normal are derived from the normal. With lighting off
        // nothing has normalised it yet; with lighting on this is a duplicate and adds nothing.
        if (key.GetBit(Key::kNormalizeBit) && (source == 2 || source == 5 || source == 6))
            AddFragment(list, kFFNormalize);
        AddFragment(list, kSourceFragments[source]);
    }
    // Modes 2 and 3 share a fragment, since it already computes four components from x, y and z.
    static const int kMatrixFragments[4] = {kFFTextureCopy, kFFTextureMatrix2D, kFFTextureMatrix3D,
                                            kFFTextureMatrix3D};
    // The value name fills the fragment's "$0" and the unit its "$PARAM": unit 1 with a sphere map
    // and mode 0 becomes a mov from the register of SPHR to oT1.
    for (int unit = 0; unit < units; ++unit)
        AddFragment(list, kMatrixFragments[key.GetTexMatrixMode(unit)], kSourceNames[key.GetTexSource(unit)], unit);
}

// Linking -------------------------------------------------------------------------------------------

namespace
{
// vs_2_0 has twelve temporary registers, r0 to r11, shared by the values and the fragments' own
// temporaries.
enum { kMaxLiveValues = 12 };

// definition and lastUse are positions in the fragment list, both inclusive. reg is -1 until a
// register is assigned.
struct LinkedValue
{
    std::string name;  // "$O_" + value name
    int definition, lastUse, reg;
};

// Splits at spaces and drops empty names, so an empty string gives an empty list.
std::vector<std::string> SplitNames(const char* names)
{
    std::vector<std::string> result;
    std::string current;
    for (const char* c = names; ; ++c)
    {
        if (*c == ' ' || *c == '\0')
        {
            if (!current.empty())
                result.push_back(current);
            current.clear();
            if (*c == '\0')
                break;
        }
        else
            current += *c;
    }
    return result;
}

// An input token: "$k" names the k-th token of the instance's parameter.
std::string ResolveInputName(const std::string& token, const char* parameter)
{
    // With the parameter "SPHR", the token "$0" becomes "SPHR". A token without a counterpart
    // becomes an empty name, which matches no value.
    if (token.size() == 2 && token[0] == '$' && token[1] >= '0' && token[1] <= '9')
    {
        const std::vector<std::string> tokens = SplitNames(parameter != nullptr ? parameter : "");
        const size_t k = size_t(token[1] - '0');
        return k < tokens.size() ? tokens[k] : std::string();
    }
    return token;
}

// The search goes on behind the inserted text, so a replacement that contains the searched text
// cannot loop forever. Matching is plain text: a placeholder must not be the beginning of another
// one.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The pointer leads into the vector and is good only until a value is added.
LinkedValue* FindValue(std::vector<LinkedValue>& values, const std::string& name)
{
    for (LinkedValue& value : values)
        if (value.name == name)
            return &value;
    return nullptr;
}

void LogLinkFailure(const char* reason)
{
    DebugStringToFile((std::string("Fixed function vertex shader could not be generated: ") + reason).c_str(), 0,
                      kFixedFunctionShaderGeneratorSource, __LINE__, kError);
}
}  // namespace

// Makes one vs_2_0 program of the listed fragments in four steps: number the inputs, find how long
// each value lives, assign registers, then replace the placeholders in each text. On failure the
// reason is logged, the text is empty and the constants are 0.
bool LinkFragments(const FixedFunctionFragmentList& list, std::string& outText, UInt32& outConstants)
{
    outText.clear();
    outConstants = 0;
    if (list.overflow)
    {
        LogLinkFailure("more than 32 fragments");
        return false;
    }
    // Inputs in order of first use.
    static const char* const kInputPlaceholders[5] = {"$IPOS", "$INOR", "$IUV0", "$IUV1", "$ICOL"};
    static const char* const kInputDeclarations[5] = {"dcl_position", "dcl_normal", "dcl_texcoord0", "dcl_texcoord1",
                                                      "dcl_color"};
    // -1 marks an input that no fragment reads. A program that reads position and then colour
    // declares v0 as position and v1 as colour.
    int inputRegister[5] = {-1, -1, -1, -1, -1};
    int inputOrder[5];
    int inputCount = 0;
    for (int i = 0; i < list.count; ++i)
        for (int kind = 0; kind < 5; ++kind)
            if ((kFixedFunctionFragments[list.instances[i].fragment].inputs & (1u << kind)) && inputRegister[kind] < 0)
            {
                inputRegister[kind] = inputCount;
                inputOrder[inputCount++] = kind;
            }

    // Values with their live ranges.
    std::vector<LinkedValue> values;
    // The first write of a value defines it; later writes and reads only extend its life. Diffuse
    // set at position 4, added to at 5 and 6 and read at 7 keeps one register from 4 to 7. A read
    // counts only if the value was written before, which is why the list order matters.
    for (int p = 0; p < list.count; ++p)
    {
        const FixedFunctionFragmentList::Instance& instance = list.instances[p];
        const FixedFunctionFragment& fragment = kFixedFunctionFragments[instance.fragment];
        for (const std::string& name : SplitNames(fragment.writes))
        {
            if (LinkedValue* value = FindValue(values, "$O_" + name))
                value->lastUse = p;
            else
                values.push_back({"$O_" + name, p, p, -1});
        }
        for (const std::string& token : SplitNames(fragment.reads))
            if (LinkedValue* value = FindValue(values, "$O_" + ResolveInputName(token, instance.parameter)))
                value->lastUse = p;
        // The union tells the caller which groups of constants the finished program reads.
        outConstants |= fragment.constants;
    }

    // Registers: the lowest one free over the whole live range.
    bool used[FixedFunctionFragmentList::kMaxInstances][kMaxLiveValues] = {};
    // Both ends of a range are inclusive, so a value last read by a fragment does not share a
    // register with one that the same fragment defines. Fragments write outputs while they still
    // read inputs, and sharing would overwrite them.
    for (LinkedValue& value : values)
    {
        for (int r = 0; r < kMaxLiveValues && value.reg < 0; ++r)
        {
            bool free = true;
            for (int p = value.definition; p <= value.lastUse && free; ++p)
                free = !used[p][r];
            if (free)
                value.reg = r;
        }
        if (value.reg < 0)
        {
            LogLinkFailure("more than 12 live values");
            outConstants = 0;
            return false;
        }
        for (int p = value.definition; p <= value.lastUse; ++p)
            used[p][value.reg] = true;
    }

    std::string text = "vs_2_0\n";
    for (int i = 0; i < inputCount; ++i)
        text += std::string(kInputDeclarations[inputOrder[i]]) + " v" + std::to_string(i) + "\n";
    for (int p = 0; p < list.count; ++p)
    {
        const FixedFunctionFragmentList::Instance& instance = list.instances[p];
        const FixedFunctionFragment& fragment = kFixedFunctionFragments[instance.fragment];
        std::string body = fragment.text;
        for (int kind = 0; kind < 5; ++kind)
            if (inputRegister[kind] >= 0)
                ReplaceAll(body, kInputPlaceholders[kind], "v" + std::to_string(inputRegister[kind]));
        for (const std::string& token : SplitNames(fragment.reads))
        {
            const LinkedValue* value = FindValue(values, "$O_" + ResolveInputName(token, instance.parameter));
            if (value == nullptr)
                continue;
            // The text refers to a parameter token as "$I_0" but to a fixed value by its name, as
            // in "$O_CPOS".
            const std::string placeholder = token[0] == '$' ? "$I_" + token.substr(1) : "$O_" + token;
            ReplaceAll(body, placeholder, "r" + std::to_string(value->reg));
        }
        for (const std::string& name : SplitNames(fragment.writes))
            if (const LinkedValue* value = FindValue(values, "$O_" + name))
                ReplaceAll(body, value->name, "r" + std::to_string(value->reg));
        // Temporaries last for one fragment, so they need a register free at this position only
        // and are not marked as used. If r0 to r2 are taken here, three temporaries get r3 to r5.
        // next moves on after each so that no two share a register.
        int next = 0;
        for (int t = 0; t < fragment.temporaries; ++t)
        {
            while (next < kMaxLiveValues && used[p][next])
                ++next;
            if (next >= kMaxLiveValues)
            {
                LogLinkFailure("no free register for a temporary");
                outConstants = 0;
                return false;
            }
            ReplaceAll(body, "$TMP" + std::to_string(t), "r" + std::to_string(next));
            ++next;
        }
        // Gives texture fragments their output number; a negative index means the fragment belongs
        // to no unit.
        if (instance.index >= 0)
            ReplaceAll(body, "$PARAM", std::to_string(instance.index));
        if (fragment.textureParameter)
            for (int j = 0; j < 4; ++j)
            {
                char reg[8];
                // Four registers per unit from c12: unit 0 has c12 to c15 and unit 7 has c40 to
                // c43, just below the lighting constants from c44. SetupFixedFunctionVertexShader
                // writes the matrices by the same formula.
                std::snprintf(reg, sizeof(reg), "c%02d", 12 + 4 * instance.index + j);
                ReplaceAll(body, "$TMPARAM" + std::to_string(j), reg);
            }
        text += "\n" + body;
    }
    // Assigned only once every fragment is linked, so a failure on the way leaves no partial
    // program.
    outText = text;
    return true;
}

// The cache -------------------------------------------------------------------------------------------

IDirect3DVertexShader9* FixedFunctionVertexShadersD3D9::Get(const FixedFunctionStateD3D9& key,
                                                            IDirect3DDevice9& device, UInt32& outConstants)
{
    // Looks up by all bits of the key, so the light kind bits must be set before the call. The
    // returned shader belongs to the cache and gets no extra reference; it is null if it could not
    // be made.
    auto found = m_Entries.find(key.bits);
    if (found == m_Entries.end())
    {
        Entry entry;
        FixedFunctionFragmentList list;
        BuildFixedFunctionFragments(key, list);
        if (LinkFragments(list, entry.text, entry.constants))
        {
            // A failure in linking, assembling or creating leaves the shader null, and the entry
            // is stored all the same. The next draw with this key then finds it and does not try,
            // or log a link failure, again.
            if (ID3DXBuffer* tokens = AssembleD3D9Shader(EngineString(entry.text.c_str())))
            {
                if (device.CreateVertexShader(static_cast<const DWORD*>(tokens->GetBufferPointer()), &entry.shader) !=
                    S_OK)
                    entry.shader = nullptr;
                // Direct3D keeps its own copy of the tokens, so the buffer can go whether or not
                // the creation succeeded.
                tokens->Release();
            }
        }
        found = m_Entries.emplace(key.bits, std::move(entry)).first;
    }
    outConstants = found->second.constants;
    return found->second.shader;
}

// Looks up without generating: null means Get has not been called for this key since the last
// Release, while an entry with a null shader means generation failed.
const FixedFunctionVertexShadersD3D9::Entry* FixedFunctionVertexShadersD3D9::Find(
    const FixedFunctionStateD3D9& key) const
{
    auto found = m_Entries.find(key.bits);
    return found != m_Entries.end() ? &found->second : nullptr;
}

void FixedFunctionVertexShadersD3D9::Release()
{
    // Entries of failed generations hold no shader and are skipped. After the clear, Get generates
    // each shader again on demand, and failed keys get a new try.
    for (auto& entry : m_Entries)
        if (entry.second.shader != nullptr)
            entry.second.shader->Release();
    m_Entries.clear();
}

// Each generated fixed-function program of a sweep, bound and fed by a real draw set-up and run
// by the token evaluator on a cube's vertices, against Direct3D 9's fixed-function formulas
// worked out here in double precision from the same engine calls; directional and point lights
// against the OpenGL device's fixed function on Mesa in feedback mode.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/GfxDevice/d3d/GfxDeviceD3D9.h"
#include "Tests/GfxDevice/Support/D3D9ShaderEvaluator.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/GfxDevice/d3d/D3D9TestEnvironment.h"
#include "Tests/GfxDevice/opengl/GLTestDevice.h"
#include <EGL/egl.h>

namespace
{
typedef double Vec4[4];

// Values are kept in double for the reference formulas and narrowed to float only where they are
// fed to the evaluator or to OpenGL.
struct CubeVertex
{
    double position[3], normal[3], uv0[2], uv1[2], color[4];
};

// The 24 corners of a unit cube, one set per face with the face's normal.
std::vector<CubeVertex> MakeResultsCube()
{
    std::vector<CubeVertex> vertices;
    for (int axis = 0; axis < 3; ++axis)
        for (int sign = -1; sign <= 1; sign += 2)
            for (int corner = 0; corner < 4; ++corner)
            {
                // Zeroing first matters for the normal: one component is set below and the other
                // two have to stay 0.
                CubeVertex v = {};
                // The two axes spanning the face, taken cyclically: axis 1 gives a = 2 and b = 0.
                const int a = (axis + 1) % 3, b = (axis + 2) % 3;
                // Vertices of neighbouring faces share a position but not a normal, so lighting is
                // exercised with three normals at each corner of the cube.
                v.position[axis] = 0.5 * sign;
                v.position[a] = (corner & 1) ? 0.5 : -0.5;
                v.position[b] = (corner & 2) ? 0.5 : -0.5;
                v.normal[axis] = sign;
                // Bit 0 of the corner moves along a and bit 1 along b. Corner 2 gets uv0 (0, 1).
                v.uv0[0] = (corner & 1) ? 1 : 0, v.uv0[1] = (corner & 2) ? 1 : 0;
                // The second set is derived with the axes swapped, so reading the wrong set
                // changes the result: corner 2 has uv1 (0.75, 0.75) against uv0 (0, 1).
                v.uv1[0] = 0.25 + 0.5 * v.uv0[1], v.uv1[1] = 0.75 - 0.5 * v.uv0[0];
                // Red follows the axis, green the side and blue the corner. The components stay
                // between 0 and 0.7, so an unlit vertex colour reaches the output without being
                // clamped.
                v.color[0] = 0.2 + 0.1 * axis, v.color[1] = 0.5 + 0.2 * sign, v.color[2] = 0.1 * corner;
                v.color[3] = 0.9;
                vertices.push_back(v);
            }
    return vertices;
}

// Column-major 4 x 4 in double.
struct Mat
{
    // The element at a given row and column is m[column * 4 + row], which puts the translation at
    // 12, 13 and 14.
    double m[16];
    // Widens the very floats handed to the device, so the reference starts from the same rounded
    // inputs and differs only in the arithmetic after them.
    static Mat From(const float* f)
    {
        Mat r;
        for (int i = 0; i < 16; ++i)
            r.m[i] = f[i];
        return r;
    }
    // The right operand acts first on a vector: view * world takes an object-space point to world
    // space and then to eye space.
    Mat operator*(const Mat& o) const
    {
        Mat r;
        for (int c = 0; c < 4; ++c)
            for (int row = 0; row < 4; ++row)
            {
                double s = 0;
                for (int k = 0; k < 4; ++k)
                    s += m[k * 4 + row] * o.m[c * 4 + k];
                r.m[c * 4 + row] = s;
            }
        return r;
    }
    // The two arrays must not overlap, because each output component reads all four inputs after
    // earlier outputs have been written.
    void Apply(const double in[4], double out[4]) const
    {
        for (int row = 0; row < 4; ++row)
            out[row] = m[row] * in[0] + m[4 + row] * in[1] + m[8 + row] * in[2] + m[12 + row] * in[3];
    }
};

// Reads three components, so four-component vectors can be passed and their w is ignored.
double Dot3(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// Scales in place and expects a non-zero length; a zero vector would turn into NaNs and spoil
// every later term.
void Normalize3(double* v)
{
    const double length = std::sqrt(Dot3(v, v));
    for (int i = 0; i < 3; ++i)
        v[i] /= length;
}

// Builds a rigid transform: a rotation about x, then y, then z, followed by the translation t.
// Having no scale is what lets ComputeReference turn normals with the same matrix as positions.
void RotationMatrix(double angleX, double angleY, double angleZ, const double t[3], float out[16])
{
    const double cx = std::cos(angleX), sx = std::sin(angleX), cy = std::cos(angleY), sy = std::sin(angleY);
    const double cz = std::cos(angleZ), sz = std::sin(angleZ);
    // R = Rz * Ry * Rx
    const double r[3][3] = {{cz * cy, cz * sy * sx - sz * cx, cz * sy * cx + sz * sx},
                            {sz * cy, sz * sy * sx + cz * cx, sz * sy * cx - cz * sx},
                            {-sy, cy * sx, cy * cx}};
    for (int c = 0; c < 3; ++c)
    {
        // The table above is indexed by row first and the output by column first, so the indices
        // swap here.
        for (int row = 0; row < 3; ++row)
            out[c * 4 + row] = float(r[row][c]);
        out[c * 4 + 3] = 0;
    }
    out[12] = float(t[0]), out[13] = float(t[1]), out[14] = float(t[2]), out[15] = 1;
}

struct SweepLight
{
    GfxVertexLight light;  // as the engine passes it (world space)
};

// The coordinates mean two things: for a directional light they are the direction the light
// travels in, for the other types a world-space position.
GfxVertexLight MakeSweepLight(int type, double x, double y, double z, double r, double g, double b)
{
    GfxVertexLight light;
    light.type = type;
    light.color[0] = float(r), light.color[1] = float(g), light.color[2] = float(b), light.color[3] = 1;
    if (type == kLightDirectional)
    {
        double forward[3] = {x, y, z};
        Normalize3(forward);
        light.position[0] = float(forward[0]), light.position[1] = float(forward[1]);
        // With w at 0 the view matrix only rotates this vector, so the light has a direction but
        // no place.
        light.position[2] = float(forward[2]), light.position[3] = 0;
    }
    else
    {
        light.position[0] = float(x), light.position[1] = float(y), light.position[2] = float(z);
        light.position[3] = 1;
        // Positional lights aim at the world origin, close to where the cube stands, so a spot's
        // cone falls on it. Point lights get the direction too, though the reference reads it for
        // spots alone.
        double toCenter[3] = {-x, -y, -z};
        Normalize3(toCenter);
        light.spotDirection[0] = float(toCenter[0]), light.spotDirection[1] = float(toCenter[1]);
        light.spotDirection[2] = float(toCenter[2]), light.spotDirection[3] = 0;
        light.range = 6.0f;
        // With this factor a vertex at distance 2 receives 1 / (1 + 0.35 * 4), about 0.417 of the
        // light.
        light.quadAtten = 0.35f;
        light.spotAngle = type == kLightSpot ? 75.0f : -1.0f;
    }
    return light;
}

// One combination of lighting and texture state. The same record drives the device calls and
// ComputeReference, so a new setting has to be honoured in both places.
struct SweepCase
{
    bool lighting, specular, vertexColor;
    // As the reference reads it, 0 keeps the material, 1 takes emission from the vertex colour,
    // and 2 takes ambient and diffuse from it; 1 and 2 apply when vertexColor is set.
    int colorMaterial;
    std::vector<GfxVertexLight> lights;
    int units;
    // All four entries are filled for every case, but just the first `units` of them are set on
    // the device and compared.
    int texGen[4], dim[4];
    bool identity[4];
};

struct ReferenceOut
{
    double position[4], diffuse[4], specular[4], tex[4][4];
};

// Direct3D 9's fixed-function vertex processing (local viewer, attenuation 1 / (1 + q d^2) inside
// the range, spot falloff 1 between the cone halves, specular gated by N.L) in double precision.
ReferenceOut ComputeReference(const SweepCase& c, const CubeVertex& v, const Mat& world, const Mat& view,
                              const Mat& deviceProjection, const float material[4][4], float shininess,
                              const float ambient[4], const float texMatrices[4][16])
{
    // Zeroed, so specular stays 0 for unlit cases and the coordinates of unused units are defined.
    ReferenceOut out = {};
    const Mat modelView = view * world;
    const double p[4] = {v.position[0], v.position[1], v.position[2], 1};
    double eye[4];
    modelView.Apply(p, eye);
    (deviceProjection * modelView).Apply(p, out.position);
    // Rigid transforms: the normal turns with the model-view's rotation.
    const double n4[4] = {v.normal[0], v.normal[1], v.normal[2], 0};
    // The w of 0 above drops the translation. The result needs no normalizing because neither
    // matrix scales; a scaled world matrix would break this step.
    double normal[4];
    modelView.Apply(n4, normal);
    // In eye space the viewer sits at the origin, so the direction to it is the negated position,
    // worked out per vertex instead of taken as a constant axis.
    double toEye[3] = {-eye[0], -eye[1], -eye[2]};
    Normalize3(toEye);
    const double* matAmbient = nullptr;
    double vertexColor[4] = {v.color[0], v.color[1], v.color[2], v.color[3]};
    if (!c.lighting)
    {
        // Without lighting the material plays no part: the output is the vertex colour, or opaque
        // white when none is bound.
        for (int i = 0; i < 4; ++i)
            out.diffuse[i] = c.vertexColor ? vertexColor[i] : 1.0;
    }
    else
    {
        double ma[4], md[4], ms[4], me[4];
        // The rows of the material are ambient, diffuse, specular and emissive, in the order
        // SetMaterial takes them.
        for (int i = 0; i < 4; ++i)
            ma[i] = material[0][i], md[i] = material[1][i], ms[i] = material[2][i], me[i] = material[3][i];
        const bool useColor = c.vertexColor;
        // All four components are replaced, alpha included, so in this mode the output alpha
        // becomes the vertex's 0.9 and not the material's 0.5.
        if (useColor && c.colorMaterial == 2)
            for (int i = 0; i < 4; ++i)
                ma[i] = md[i] = vertexColor[i];
        if (useColor && c.colorMaterial == 1)
            for (int i = 0; i < 4; ++i)
                me[i] = vertexColor[i];
        matAmbient = ma;
        double lit[3] = {}, highlight[3] = {};
        for (const GfxVertexLight& light : c.lights)
        {
            // L is the unit vector from the vertex towards the light. A directional light keeps
            // both factors at 1.
            double L[3], atten = 1.0, spot = 1.0;
            if (light.type == kLightDirectional)
            {
                const double f[4] = {light.position[0], light.position[1], light.position[2], 0};
                double fe[4];
                view.Apply(f, fe);
                // The stored vector is the one the light travels along, hence the sign change.
                L[0] = -fe[0], L[1] = -fe[1], L[2] = -fe[2];
            }
            else
            {
                const double lp[4] = {light.position[0], light.position[1], light.position[2], 1};
                double le[4];
                view.Apply(lp, le);
                L[0] = le[0] - eye[0], L[1] = le[1] - eye[1], L[2] = le[2] - eye[2];
                // The squared distance has to be taken before L is normalized, as it would be 1
                // afterwards.
                const double d2 = Dot3(L, L);
                Normalize3(L);
                // The range cuts off hard, without a fade: at range 6 a squared distance above 36
                // gives 0, while exactly 36 still gives 1 / (1 + 0.35 * 36).
                atten = d2 > double(light.range) * light.range ? 0.0 : 1.0 / (1.0 + light.quadAtten * d2);
                if (light.type == kLightSpot)
                {
                    const double sd[4] = {light.spotDirection[0], light.spotDirection[1], light.spotDirection[2], 0};
                    double se[4];
                    view.Apply(sd, se);
                    // spotAngle is the full cone in degrees. For 75 degrees the light ends at 37.5
                    // degrees off the axis (angle * 0.5) and is at full strength within 18.75
                    // degrees (angle * 0.25).
                    const double angle = light.spotAngle / 360.0 * 2.0 * M_PI;
                    // L points to the light and the spot direction away from it, so the negated
                    // product is the cosine of the angle off the axis.
                    const double rho = -Dot3(L, se);
                    // Linear in the cosine between the two limits. With cosines 0.793 and 0.947, a
                    // rho of 0.87 gives about 0.5; the next line clamps values outside the cone to
                    // 0 and inside the inner one to 1.
                    spot = (rho - std::cos(angle * 0.5)) / (std::cos(angle * 0.25) - std::cos(angle * 0.5));
                    spot = spot < 0 ? 0 : (spot > 1 ? 1 : spot);
                }
            }
            const double nDotL = Dot3(normal, L);
            // The two tests part at N.L exactly 0. Diffuse is 0 either way, but a positional light
            // still adds its highlight there and a directional one does not.
            const bool facing = light.type == kLightDirectional ? nDotL > 0 : nDotL >= 0;
            // Skipping the light here leaves out its highlight as well as its diffuse share.
            if (!facing)
                continue;
            for (int i = 0; i < 3; ++i)
                lit[i] += atten * spot * nDotL * light.color[i];
            if (c.specular)
            {
                // The half vector uses the per-vertex direction to the eye, which is the local
                // viewer model.
                double h[3] = {L[0] + toEye[0], L[1] + toEye[1], L[2] + toEye[2]};
                Normalize3(h);
                // Clamping at 0 keeps a negative base away from pow, which would return NaN for a
                // fractional power. The shininess arrives already scaled to the exponent.
                const double nDotH = std::max(0.0, Dot3(normal, h));
                const double s = std::pow(nDotH, double(shininess));
                for (int i = 0; i < 3; ++i)
                    highlight[i] += atten * spot * s * light.color[i];
            }
        }
        for (int i = 0; i < 3; ++i)
        {
            // The ambient colour is clamped before it meets the material, whereas the light sums
            // are left open and clamped once with the total.
            const double clampedAmbient = std::min(1.0, std::max(0.0, double(ambient[i])));
            out.diffuse[i] = std::min(1.0, me[i] + matAmbient[i] * clampedAmbient + lit[i] * md[i]);
            // Without specular no highlight was added, so this gives 0.
            out.specular[i] = std::min(1.0, highlight[i] * ms[i]);
        }
        // Alpha comes from the diffuse colour alone; lights, ambient and emission do not touch it.
        out.diffuse[3] = std::min(1.0, md[3]);
    }
    for (int unit = 0; unit < c.units; ++unit)
    {
        // Components a mode does not set keep 0, 0, 0, 1. The w of 1 lets a texture matrix apply
        // its translation.
        double s[4] = {0, 0, 0, 1};
        const int texGen = c.texGen[unit];
        double reflection[3];
        {
            // Mirrors the direction to the eye about the normal, 2(E.N)N - E. Both inputs have
            // unit length, so the reflection has too.
            const double vn = Dot3(toEye, normal);
            for (int i = 0; i < 3; ++i)
                reflection[i] = 2 * vn * normal[i] - toEye[i];
        }
        switch (texGen)
        {
        case kTexGenDisabled: s[0] = v.uv0[0], s[1] = v.uv0[1]; break;
        case kTexGenSphereMap:
        {
            // Sphere-map scale. A reflection of (0, 0, 1) gives m = 4 and the centre (0.5, 0.5);
            // (1, 0, 0) gives m = 2.83 and u = 0.854.
            const double m = 2.0 * std::sqrt(reflection[0] * reflection[0] + reflection[1] * reflection[1] +
                                             (reflection[2] + 1) * (reflection[2] + 1));
            s[0] = reflection[0] / m + 0.5, s[1] = reflection[1] / m + 0.5;  // (u, v, 0, 1)
            break;
        }
        // Object-space position as fed in, before the world matrix, so the pattern sticks to the
        // cube.
        case kTexGenObject: s[0] = p[0], s[1] = p[1], s[2] = p[2]; break;
        case kTexGenEyeLinear: s[0] = eye[0], s[1] = eye[1], s[2] = eye[2]; break;
        case kTexGenCubeReflect: s[0] = reflection[0], s[1] = reflection[1], s[2] = reflection[2]; break;
        case kTexGenCubeNormal: s[0] = normal[0], s[1] = normal[1], s[2] = normal[2]; break;
        }
        if (c.identity[unit])
            std::memcpy(out.tex[unit], s, sizeof(s));
        else
            Mat::From(texMatrices[unit]).Apply(s, out.tex[unit]);
    }
    return out;
}

// Which components of unit's coordinates the program defines: the reflection and normal vectors
// leave w to the program's own use when they are copied without a matrix; UV sets carry two.
int DefinedComponents(const SweepCase& c, int unit)
{
    // A matrix product writes all four components, so all of them can be compared.
    if (!c.identity[unit])
        return 4;
    switch (c.texGen[unit])
    {
    case kTexGenDisabled: return 2;
    case kTexGenCubeReflect:
    case kTexGenCubeNormal: return 3;
    default: return 4;
    }
}
// The generated program the last set-up bound, run on every vertex of the cube with the
// device's constants; false (with a failure recorded) when it cannot run.
bool EvaluateBoundProgramOnCube(D3D9GfxDevice& device, const std::vector<CubeVertex>& cube,
                                std::vector<D3D9ShaderRegisters>& out)
{
    IDirect3DDevice9* d3d = GetD3D9Device();
    // The shader is looked up by the device's current key and then compared with the one bound, so
    // a stale or missing binding fails here and a program the draw would not use is never
    // evaluated.
    const FixedFunctionVertexShadersD3D9::Entry* entry = device.GetFixedFunctionShaders().Find(device.GetFixedFunctionKey());
    if (entry == nullptr || entry->shader == nullptr || entry->shader != d3d->GetBoundVertexShader())
    {
        ADD_FAILURE() << "no generated shader bound" << (entry != nullptr ? entry->text : std::string());
        return false;
    }
    // The inputs in the order the program declares them.
    std::vector<std::string> declared;
    std::istringstream lines(entry->text);
    // Keeps the declaration up to its first space. The k-th one found is taken to read input
    // register k, so this relies on the program numbering its inputs in declaration order.
    for (std::string line; std::getline(lines, line);)
        if (line.compare(0, 4, "dcl_") == 0)
            declared.push_back(line.substr(0, line.find(' ')));
    const std::vector<uint32_t> tokens(entry->shader->Tokens().begin(), entry->shader->Tokens().end());
    // Each vertex gets fresh registers, so an output the program fails to write cannot be hidden
    // by the previous vertex's value.
    out.assign(cube.size(), D3D9ShaderRegisters());
    for (size_t vi = 0; vi < cube.size(); ++vi)
    {
        const CubeVertex& v = cube[vi];
        D3D9ShaderRegisters& registers = out[vi];
        // Constants are read back from the device, so the check covers what the set-up uploaded as
        // well as the program text.
        for (int r = 0; r < 256; ++r)
            std::memcpy(registers.constF[r], d3d->GetVertexConstantF(UINT(r)), sizeof(registers.constF[r]));
        for (int r = 0; r < 16; ++r)
            std::memcpy(registers.constI[r], d3d->GetVertexConstantI(UINT(r)), sizeof(registers.constI[r]));
        for (size_t k = 0; k < declared.size(); ++k)
        {
            float* in = registers.input[k];
            const std::string& d = declared[k];
            const double* src = d == "dcl_position" ? v.position : d == "dcl_normal" ? v.normal : nullptr;
            // Three-component inputs arrive with w = 1, as Direct3D expands them. This holds for
            // the normal too, so a program that let its w through would pick up a translation.
            if (src != nullptr)
                in[0] = float(src[0]), in[1] = float(src[1]), in[2] = float(src[2]), in[3] = 1;
            else if (d == "dcl_color")
                for (int i = 0; i < 4; ++i)
                    in[i] = float(v.color[i]);
            else
            {
                const double* uv = d == "dcl_texcoord0" ? v.uv0 : v.uv1;
                // A two-component set expands to (u, v, 0, 1), the same vector the reference
                // starts from.
                in[0] = float(uv[0]), in[1] = float(uv[1]), in[2] = 0, in[3] = 1;
            }
        }
        std::string error;
        // An evaluation error ends the run at once; the vertices after it would hold no results
        // worth comparing.
        if (!EvaluateD3D9Shader(tokens, registers, D3D9SampleFn(), &error))
        {
            ADD_FAILURE() << error;
            return false;
        }
    }
    return true;
}
}  // namespace

// Builds 38 cases, 2 unlit and 36 lit, from light sets, specular, colour-material mode and texture
// set-up. Each is set on the device, prepared as for a draw, evaluated on the 24 vertices and
// compared with ComputeReference; no draw itself is issued.
TEST(D3D9FixedFunctionResults, GeneratedProgramsMatchTheFixedFunctionFormulasOnACube)
{
    D3D9TestEnvironment env;
    D3D9GfxDevice* device = static_cast<D3D9GfxDevice*>(env.CreateDevice());
    ASSERT_NE(nullptr, device);
    ScopedGfxDevice current(device);
    // Switched on before any set-up call: EvaluateBoundProgramOnCube needs a generated vertex
    // shader to be bound and reports a failure without one.
    gGraphicsCaps.d3d.emulateFixedFunction = true;
    gGraphicsCaps.hasTexGenProjection = gGraphicsCaps.hasCubeTextures = true;

    float view[16], world[16], projection[16] = {};
    const double viewT[3] = {0.1, -0.2, -5}, worldT[3] = {0.2, 0.1, 0.3};
    RotationMatrix(0.3, -0.4, 0.0, viewT, view);
    RotationMatrix(0.2, 0.5, 0.7, worldT, world);
    // A 60 degree field of view, so f is about 1.732, in OpenGL's convention with depth from -1 to
    // 1. The reference does not use this matrix directly but the one the device derives from it.
    const double f = 1.0 / std::tan(30.0 * M_PI / 180.0), nearZ = 0.3, farZ = 100;
    projection[0] = float(f), projection[5] = float(f);
    projection[10] = float((farZ + nearZ) / (nearZ - farZ)), projection[11] = -1;
    projection[14] = float(2 * farZ * nearZ / (nearZ - farZ));
    const float material[4][4] = {{0.4f, 0.3f, 0.2f, 1}, {0.8f, 0.7f, 0.6f, 0.5f}, {0.9f, 0.8f, 1, 1},
                                  {0.05f, 0.1f, 0.15f, 0}};
    const float shininess = 0.3f;  // power 38.4
    const float ambient[4] = {0.2f, 0.25f, 0.3f, 1};
    float texMatrices[4][16];
    for (int unit = 0; unit < 4; ++unit)
    {
        const double t[3] = {0.1 * unit, -0.2, 0.3};
        RotationMatrix(0.1 * unit, 0.2, -0.3, t, texMatrices[unit]);
    }
    // Index 3 is the bottom row of the first column, so w becomes 1 + 0.25 * s.x: an input x of 1
    // leaves with w = 1.25.
    texMatrices[3][3] = 0.25f;  // projective

    const GfxVertexLight directional = MakeSweepLight(kLightDirectional, -0.3, -0.5, -0.8, 0.9, 0.8, 0.7);
    const GfxVertexLight point = MakeSweepLight(kLightPoint, 1.5, 2.0, 2.5, 0.6, 0.9, 0.4);
    const GfxVertexLight pointFar = MakeSweepLight(kLightPoint, -2.0, 1.0, -4.5, 1.0, 0.5, 0.2);
    const GfxVertexLight spot = MakeSweepLight(kLightSpot, 0.5, 1.5, 2.2, 0.7, 0.6, 1.0);
    // The last set mixes the types and holds two point lights, so a program that pairs a light
    // with the wrong record or count shows up in the sums.
    const std::vector<std::vector<GfxVertexLight>> lightSets = {
        {}, {directional}, {point}, {spot}, {directional, point, spot}, {point, spot, pointFar, directional}};

    std::vector<SweepCase> cases;
    // Counts cases over both loops below. Adding or moving a case shifts the texture set-up of
    // those after it.
    int index = 0;
    const int texGens[] = {kTexGenDisabled, kTexGenSphereMap, kTexGenObject, kTexGenEyeLinear, kTexGenCubeReflect,
                           kTexGenCubeNormal};
    // Spreads units, modes and matrices by the running index. Index 8 gives 3 units: object with a
    // matrix, eye linear with identity, cube reflection with a matrix.
    auto addTextures = [&](SweepCase& c) {
        c.units = index % 5;
        for (int unit = 0; unit < 4; ++unit)
        {
            c.texGen[unit] = texGens[(index + unit) % 6];
            c.identity[unit] = ((index + unit) % 3) == 0;
            // Relies on the cube modes having the highest values in the enum.
            c.dim[unit] = c.texGen[unit] >= kTexGenCubeReflect ? kTexDimCUBE : kTexDim2D;
        }
        ++index;
    };
    for (bool vertexColor : {false, true})
    {
        SweepCase c = {};
        c.vertexColor = vertexColor;
        addTextures(c);
        cases.push_back(c);
    }
    for (const std::vector<GfxVertexLight>& lights : lightSets)
        for (bool specular : {false, true})
            for (int colorMaterial = 0; colorMaterial < 3; ++colorMaterial)
            {
                SweepCase c = {};
                c.lighting = true, c.specular = specular, c.colorMaterial = colorMaterial;
                // Modes 1 and 2 need a vertex colour. Mode 0 has one on even indices, where the
                // lit result must ignore it.
                c.vertexColor = colorMaterial != 0 || (index % 2) == 0;
                c.lights = lights;
                addTextures(c);
                cases.push_back(c);
            }

    const std::vector<CubeVertex> cube = MakeResultsCube();
    for (const SweepCase& c : cases)
    {
        std::ostringstream label;
        label << "lit " << c.lighting << " lights " << c.lights.size() << " specular " << c.specular << " colour "
              << c.colorMaterial << "/" << c.vertexColor << " units " << c.units;
        SCOPED_TRACE(label.str());
        // All cases share one device, so each sets its matrices, lighting, material, ambient and
        // lights again instead of leaning on the case before.
        device->InvalidateState();
        device->SetProjectionMatrix(projection);
        device->SetViewMatrix(view);
        device->SetWorldMatrix(world);
        device->SetNormalizationBackface(2, false);
        device->SetFixedFunctionLighting(c.lighting, c.specular, c.colorMaterial);
        device->SetMaterial(material[0], material[1], material[2], material[3], shininess);
        device->SetAmbient(ambient);
        for (size_t i = 0; i < c.lights.size(); ++i)
            device->SetLight(int(i), c.lights[i]);
        // Turns off the lights from this index on, which earlier, longer light sets may have left
        // enabled; for an empty set that is from 0.
        device->DisableLights(int(c.lights.size()));
        for (int unit = 0; unit < c.units; ++unit)
        {
            device->SetTexture(kShaderFragment, unit, unit, 0, c.dim[unit], 0.0f);
            device->SetTextureTransform(unit, c.dim[unit], c.texGen[unit], c.identity[unit], texMatrices[unit]);
        }
        ShaderChannelBindings channels;
        channels.Bind(kShaderChannelVertex, 1);
        channels.Bind(kShaderChannelNormal, 3);
        if (c.vertexColor)
            channels.Bind(kShaderChannelColor, 2);
        // Every unit is bound to the first UV set, which is why the reference takes uv0 whatever
        // the unit.
        for (int unit = 0; unit < c.units; ++unit)
            channels.Bind(kShaderChannelTexCoord0, ShaderChannelBindings::kSlotFirstStageTexCoord + unit);
        device->UpdateTexCoordSources(channels);
        // Has to follow the whole set-up: the bound shader and the constants are read back right
        // after it.
        device->BeforeDrawCall(false);
        std::vector<D3D9ShaderRegisters> results;
        ASSERT_TRUE(EvaluateBoundProgramOnCube(*device, cube, results));
        for (size_t vi = 0; vi < cube.size(); ++vi)
        {
            const CubeVertex& v = cube[vi];
            const D3D9ShaderRegisters& registers = results[vi];
            // The device's own projection is used because Direct3D clips depth to 0..1, unlike the
            // matrix passed in.
            const ReferenceOut expected = ComputeReference(c, v, Mat::From(world), Mat::From(view),
                                                           Mat::From(device->GetDeviceProjectionMatrix()), material,
                                                           shininess * 128.0f, ambient, texMatrices);
            for (int i = 0; i < 4; ++i)
            {
                // Absolute below 1 and relative above it, since float error grows with the value:
                // an expected 5 allows 5e-5.
                const double tolerance = 1e-5 * std::max(1.0, std::fabs(expected.position[i]));
                EXPECT_NEAR(expected.position[i], registers.rastOut[0][i], tolerance) << "position " << vi << " " << i;
                EXPECT_NEAR(expected.diffuse[i], registers.attrOut[0][i], 1e-5) << "diffuse " << vi << " " << i;
            }
            // Specular is checked only where the case asks for it, and just its colour, as the
            // reference leaves the fourth component at 0.
            for (int i = 0; c.lighting && c.specular && i < 3; ++i)
                EXPECT_NEAR(expected.specular[i], registers.attrOut[1][i], 1e-5) << "specular " << vi << " " << i;
            for (int unit = 0; unit < c.units; ++unit)
                for (int i = 0; i < DefinedComponents(c, unit); ++i)
                    EXPECT_NEAR(expected.tex[unit][i], registers.output[unit][i],
                                1e-5 * std::max(1.0, std::fabs(expected.tex[unit][i])))
                        << "unit " << unit << " component " << i << " vertex " << vi;
        }
    }
}

namespace
{
typedef void (*FeedbackBufferFn)(GLsizei size, GLenum type, GLfloat* buffer);
typedef GLint (*RenderModeFn)(GLenum mode);

// The same engine calls on the desktop OpenGL device: the cube's vertices as points in feedback
// mode, 11 values each after the point token (window x, y, z, RGBA, STRQ).
bool FeedbackCubeOnOpenGL(GLTestDevice& gl, const std::vector<CubeVertex>& cube, const float* projection,
                          const float* view, const float* world, const float material[4][4], const float ambient[4],
                          const std::vector<GfxVertexLight>& lights, int colorMaterial, std::vector<float>& out)
{
    // These two entry points are fetched at run time; if either is missing the function returns
    // false and the calling test fails.
    const FeedbackBufferFn feedbackBuffer = reinterpret_cast<FeedbackBufferFn>(eglGetProcAddress("glFeedbackBuffer"));
    const RenderModeFn renderMode = reinterpret_cast<RenderModeFn>(eglGetProcAddress("glRenderMode"));
    if (feedbackBuffer == nullptr || renderMode == nullptr)
        return false;
    GLGfxDevice& device = gl.Device();
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    // Specular stays off on both devices, so the feedback colour is the diffuse result alone.
    device.SetFixedFunctionLighting(true, false, colorMaterial);
    device.SetMaterial(material[0], material[1], material[2], material[3], 0.3f);
    device.SetAmbient(ambient);
    for (size_t i = 0; i < lights.size(); ++i)
        device.SetLight(int(i), lights[i]);
    device.DisableLights(int(lights.size()));
    device.SetWorldMatrix(world);
    device.SetNormalizationBackface(2, false);
    // Twelve floats per point, the token and its 11 values, plus 16 spare: 304 for the 24
    // vertices.
    std::vector<GLfloat> buffer(cube.size() * 12 + 16);
    // OpenGL requires the buffer to be given before feedback mode is entered.
    feedbackBuffer(GLsizei(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
    renderMode(GL_FEEDBACK);
    gGL.glBegin(GL_POINTS);
    for (const CubeVertex& v : cube)
    {
        // The normal and colour are current state that glVertex3f captures, so they must come
        // before it.
        gGL.glNormal3f(float(v.normal[0]), float(v.normal[1]), float(v.normal[2]));
        gGL.glColor4f(float(v.color[0]), float(v.color[1]), float(v.color[2]), float(v.color[3]));
        gGL.glVertex3f(float(v.position[0]), float(v.position[1]), float(v.position[2]));
    }
    gGL.glEnd();
    // Leaving feedback mode returns the number of floats written, 288 for 24 points. On overflow
    // it is negative, so the loop is skipped and the size test at the end fails.
    const GLint values = renderMode(GL_RENDER);
    out.clear();
    // The bound admits whole records only: with 288 values the last starts at 276 and ends at 287.
    for (GLint at = 0; at + 11 < values; at += 12)
    {
        if (buffer[size_t(at)] != GL_POINT_TOKEN)
            return false;
        out.insert(out.end(), buffer.begin() + at + 1, buffer.begin() + at + 12);
    }
    // A clipped vertex produces no point, which would shift every later one, so a short count is
    // refused.
    return out.size() == cube.size() * 11;
}
}  // namespace

// Runs the same set-up through both devices and compares position and colour per vertex. Only
// directional and point lights take part, with specular off.
TEST(D3D9FixedFunctionResults, DirectionalAndPointLightsAgreeWithOpenGLOnMesa)
{
    const std::vector<CubeVertex> cube = MakeResultsCube();
    float view[16], world[16], projection[16] = {};
    const double viewT[3] = {0.1, -0.2, -5}, worldT[3] = {0.2, 0.1, 0.3};
    RotationMatrix(0.3, -0.4, 0.0, viewT, view);
    RotationMatrix(0.2, 0.5, 0.7, worldT, world);
    const double f = 1.0 / std::tan(30.0 * M_PI / 180.0), nearZ = 0.3, farZ = 100;
    projection[0] = float(f), projection[5] = float(f);
    projection[10] = float((farZ + nearZ) / (nearZ - farZ)), projection[11] = -1;
    projection[14] = float(2 * farZ * nearZ / (nearZ - farZ));
    const float material[4][4] = {{0.4f, 0.3f, 0.2f, 1}, {0.8f, 0.7f, 0.6f, 0.5f}, {0, 0, 0, 1},
                                  {0.05f, 0.1f, 0.15f, 0}};
    const float ambient[4] = {0.2f, 0.25f, 0.3f, 1};
    const GfxVertexLight directional = MakeSweepLight(kLightDirectional, -0.3, -0.5, -0.8, 0.9, 0.8, 0.7);
    // Its range of 6 does not cut anything off: the cube's centre is about 3.2 away and no corner
    // is more than 0.87 further, which the comparison needs.
    const GfxVertexLight point = MakeSweepLight(kLightPoint, 1.5, 2.0, 2.5, 0.6, 0.9, 0.4);
    GfxVertexLight near = MakeSweepLight(kLightPoint, -1.2, 0.4, 1.0, 1.0, 0.5, 0.2);
    near.range = 20.0f;  // OpenGL has no range: every vertex lies inside it
    // Light sets with the colour-material mode each is drawn with.
    const std::vector<std::vector<GfxVertexLight>> lightSets = {{directional}, {point, near}, {directional, point, near}};
    // Matched to lightSets by index. The second set runs in mode 2, where the vertex colour
    // replaces ambient and diffuse; the others must ignore it.
    const int colorMaterials[3] = {0, 2, 0};

    // One OpenGL context for every case, the feedback of each kept; then the Direct3D 9 device.
    std::vector<std::vector<float>> feedbacks;
    {
        // The inner scope destroys the OpenGL device before the Direct3D one is created; the
        // feedback vectors outlive it.
        GLTestDevice gl;
        if (!gl.IsValid() || !gl.MakeClearedWindowContext(64))
            GTEST_SKIP() << "Mesa's EGL gave no OpenGL context (surfaceless platform missing?)";
        for (size_t set = 0; set < lightSets.size(); ++set)
        {
            feedbacks.emplace_back();
            ASSERT_TRUE(FeedbackCubeOnOpenGL(gl, cube, projection, view, world, material, ambient, lightSets[set],
                                             colorMaterials[set], feedbacks.back()));
        }
    }
    D3D9TestEnvironment env;
    D3D9GfxDevice* device = static_cast<D3D9GfxDevice*>(env.CreateDevice());
    ASSERT_NE(nullptr, device);
    ScopedGfxDevice current(device);
    gGraphicsCaps.d3d.emulateFixedFunction = true;
    for (size_t set = 0; set < lightSets.size(); ++set)
        {
            const std::vector<GfxVertexLight>& lights = lightSets[set];
            const int colorMaterial = colorMaterials[set];
            SCOPED_TRACE(testing::Message() << lights.size() << " lights, colour material " << colorMaterial);
            const std::vector<float>& feedback = feedbacks[set];
            // The engine calls repeat those of FeedbackCubeOnOpenGL with the same values; a change
            // to one has to be made in the other.
            device->InvalidateState();
            device->SetProjectionMatrix(projection);
            device->SetViewMatrix(view);
            device->SetFixedFunctionLighting(true, false, colorMaterial);
            device->SetMaterial(material[0], material[1], material[2], material[3], 0.3f);
            device->SetAmbient(ambient);
            for (size_t i = 0; i < lights.size(); ++i)
                device->SetLight(int(i), lights[i]);
            device->DisableLights(int(lights.size()));
            device->SetWorldMatrix(world);
            device->SetNormalizationBackface(2, false);
            ShaderChannelBindings channels;
            channels.Bind(kShaderChannelVertex, 1);
            channels.Bind(kShaderChannelNormal, 3);
            // The colour is bound for each set, as the OpenGL run also sends one with every
            // vertex.
            channels.Bind(kShaderChannelColor, 2);
            device->UpdateTexCoordSources(channels);
            device->BeforeDrawCall(false);
            std::vector<D3D9ShaderRegisters> results;
            ASSERT_TRUE(EvaluateBoundProgramOnCube(*device, cube, results));
            for (size_t vi = 0; vi < cube.size(); ++vi)
            {
                // Eleven floats per vertex: 0 to 2 are the window position, 3 to 6 the colour, and
                // the texture coordinates after them are not compared.
                const float* gl = &feedback[vi * 11];
                const float* clip = results[vi].rastOut[0];
                // Window coordinates of a 64 x 64 viewport against the normalized device ones.
                EXPECT_NEAR(gl[0] / 32.0f - 1.0f, clip[0] / clip[3], 1e-4) << vi;
                // Window 0..64 maps to -1..1, so 48 becomes 0.5. Dividing by w gives the program's
                // clip position the same scale.
                EXPECT_NEAR(gl[1] / 32.0f - 1.0f, clip[1] / clip[3], 1e-4) << vi;
                // No rescaling here: window depth under the default depth range and Direct3D's z /
                // w both run from 0 to 1.
                EXPECT_NEAR(gl[2], clip[2] / clip[3], 1e-4) << vi;
                // The program's colour is clamped to 0..1 to match OpenGL's clamped one, and may
                // differ by one step of an 8-bit channel.
                for (int c = 0; c < 4; ++c)
                    EXPECT_NEAR(gl[3 + c], std::min(1.0f, std::max(0.0f, results[vi].attrOut[0][c])), 1.0 / 255.0)
                        << "vertex " << vi << " channel " << c;
            }
        }
}

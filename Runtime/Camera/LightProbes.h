#pragma once
// LightProbes (class 197): the scene's baked light probes. Each probe has a position and nine
// SH coefficients per colour channel; a tetrahedral partition whose corners are the probes
// covers the hull, and outer cells extend each hull triangle to infinity along per-probe hull
// rays. An object is lit by the probes of the cell holding its probe position, blended by the
// position's barycentric weights. Main thread.
//
// The stored cells are checked on every walk: a neighbour or probe index out of range, a walk
// that reaches the step limit, or a coefficient array without one set per probe ends the
// search with zero coefficients and index -1.
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Utilities/dynamic_array.h"

class Renderer;

// A 3x4 matrix; element (r, c) lives at index r + 3c. Stored row by row as "e00" ... "e23".
struct Matrix3x4f
{
    float m_Data[12];

    float Get(int row, int column) const { return m_Data[row + 3 * column]; }
    float& Get(int row, int column) { return m_Data[row + 3 * column]; }

    static const char* GetTypeString() { return "Matrix3x4f"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// One coefficient set: sh[3i + c] is coefficient i of colour channel c.
struct LightProbeCoefficients
{
    float sh[27];

    static const char* GetTypeString() { return "LightmapData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// One cell. An outer cell holds its hull triangle in indices 0-2 and a negative indices[3]
// (-1: its matrix rows are the coefficients of a normalised cubic, else of a quadratic).
struct Tetrahedron
{
    int indices[4];
    int neighbors[4];
    Matrix3x4f matrix;

    static const char* GetTypeString() { return "Tetrahedron"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

template<>
struct StoredRecordLayout<Matrix3x4f>
{
    static constexpr int kMinimumSize = 48;
    static constexpr bool kBlock = false;  // stored row by row over column-major memory
    static constexpr bool kKeepByteOrder = false;
};
template<>
struct StoredRecordLayout<LightProbeCoefficients>
{
    static constexpr int kMinimumSize = 108;
    static constexpr bool kBlock = true;
    static constexpr bool kKeepByteOrder = false;
};
template<>
struct StoredRecordLayout<Tetrahedron>
{
    static constexpr int kMinimumSize = 80;
    static constexpr bool kBlock = false;
    static constexpr bool kKeepByteOrder = false;
};

class LightProbes : public NamedObject
{
    REGISTER_DERIVED_CLASS(LightProbes, NamedObject)
public:
    typedef dynamic_array<Vector3f> Positions;
    typedef dynamic_array<LightProbeCoefficients> Coefficients;
    typedef dynamic_array<Tetrahedron> Tetrahedra;

    LightProbes(MemLabelId label, ObjectCreationMode mode);

    // The NamedObject fields, "bakedPositions", "bakedCoefficients", "tetrahedra", "hullRays";
    // the pointer remapper visits the NamedObject part only.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    int GetPositionsSize() const { return int(m_BakedPositions.size()); }
    int GetTetrahedraSize() const { return int(m_Tetrahedra.size()); }
    const Positions& GetPositions() const { return m_BakedPositions; }
    const Coefficients& GetCoefficients() const { return m_BakedCoefficients; }
    const Tetrahedra& GetTetrahedra() const { return m_Tetrahedra; }
    const Positions& GetHullRays() const { return m_HullRays; }

    // Replaces the baked data (the cells are taken as given; each walk checks them).
    void SetBakedData(const Positions& positions, const Coefficients& coefficients, const Tetrahedra& tetrahedra,
                      const Positions& hullRays);

    // With count == 27 x the probe count and data given, the coefficients become a copy of
    // data; otherwise logs "Number of coefficient sets (%i) has to be equal to current light
    // probe count (%i)." and keeps them.
    void SetBakedCoefficients(const float* data, int count);

    // The 27 coefficients at position: zero, with index -1 and zero weights, when no cell holds
    // it (no cells, bad cell data, step limit). A start index outside the cells with a renderer
    // starts at the renderer's last cell, and the found cell is stored back there.
    void GetInterpolatedLightProbe(const Vector3f& position, Renderer* renderer, float coefficients[27],
                                   int& tetIndex, float weights[4], float& hullValue) const;
    // Walks from index towards the cell that holds position. True with index in range and the
    // weights of that cell; false with index -1 on bad cell data or at the step limit.
    bool FindTetrahedron(const Vector3f& position, int& index, float weights[4], float& hullValue) const;

private:
    // False when a corner (or a hull ray) the weights need is out of range.
    bool GetBarycentricCoordinates(const Tetrahedron& cell, const Vector3f& position, float weights[4],
                                   float& hullValue) const;
    bool GetBarycentricCoordinatesForOuterCell(const Tetrahedron& cell, const Vector3f& position, float weights[4],
                                               float& hullValue) const;

    Positions m_BakedPositions;
    Coefficients m_BakedCoefficients;
    Tetrahedra m_Tetrahedra;
    Positions m_HullRays;
};

// The loaded scene's probes (through its lightmap settings), or null.
LightProbes* GetLightProbes();

// One real root of s^3 + a s^2 + b s + c = 0, in double precision.
float SolveCubic(float a, float b, float c);
// The real roots of a s^2 + b s + c = 0 (a linear equation when |a| < 0.00001): 0, 1 or 2.
int SolveQuadratic(float a, float b, float c, float& root1, float& root2);
// The barycentric weights of p's projection onto the triangle's plane (w2 = 1 - w0 - w1).
Vector3f GetBarycentricCoordinatesInTriangle(const Vector3f& q0, const Vector3f& q1, const Vector3f& q2,
                                             const Vector3f& p);

// Puts LightProbes in place of the placeholder of class 197; before RegisterAllClasses.
void RegisterLightProbesClass();

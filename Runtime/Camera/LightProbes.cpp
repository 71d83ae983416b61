/*
 * Stores baked light probes with the cells that join them, and blends the probes' 27 coefficients
 * at a position. GetInterpolatedLightProbe drives the lookup: FindTetrahedron walks from a start
 * cell to neighbour after neighbour, GetBarycentricCoordinates weighs the position in each cell it
 * visits, and the accepted weights scale the corner probes. Inner cells have four probes; outer
 * cells have three and extend along hull rays, which takes a cubic or quadratic root. Positions,
 * coefficients and hull rays share the probe index, so they must be replaced together. The found
 * cell is kept in the renderer as a later start.
 */
#include "Runtime/Camera/LightProbes.h"
#include <cmath>
#include <cstring>
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(LightProbes)

// ---------------------------------------------------------------- stored form

template<class TransferFunction>
void Matrix3x4f::Transfer(TransferFunction& transfer)
{
    // Row by row: element (1, 2) is kNames[1 * 4 + 2], "e12". The names must stay in this order to
    // match Get(r, c).
    static const char* const kNames[12] = {"e00", "e01", "e02", "e03", "e10", "e11",
                                           "e12", "e13", "e20", "e21", "e22", "e23"};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            transfer.Transfer(Get(r, c), kNames[r * 4 + c]);
}

template<class TransferFunction>
void LightProbeCoefficients::Transfer(TransferFunction& transfer)
{
    // Each coefficient is stored as a field of its own, not as an array element, so these names
    // and their order are the stored layout.
    static const char* const kNames[27] = {"sh[0]",  "sh[1]",  "sh[2]",  "sh[3]",  "sh[4]",  "sh[5]",  "sh[6]",
                                           "sh[7]",  "sh[8]",  "sh[9]",  "sh[10]", "sh[11]", "sh[12]", "sh[13]",
                                           "sh[14]", "sh[15]", "sh[16]", "sh[17]", "sh[18]", "sh[19]", "sh[20]",
                                           "sh[21]", "sh[22]", "sh[23]", "sh[24]", "sh[25]", "sh[26]"};
    for (int i = 0; i < 27; ++i)
        transfer.Transfer(sh[i], kNames[i]);
}

// A negative indices[3] marks an outer cell, and it also changes how the matrix is read: an inner
// cell uses only the 3x3 part, an outer cell all four columns.
template<class TransferFunction>
void Tetrahedron::Transfer(TransferFunction& transfer)
{
    static const char* const kIndices[4] = {"indices[0]", "indices[1]", "indices[2]", "indices[3]"};
    static const char* const kNeighbors[4] = {"neighbors[0]", "neighbors[1]", "neighbors[2]", "neighbors[3]"};
    for (int i = 0; i < 4; ++i)
        transfer.TransferWithTypeString(indices[i], kIndices[i], "int");
    for (int i = 0; i < 4; ++i)
        transfer.TransferWithTypeString(neighbors[i], kNeighbors[i], "int");
    transfer.Transfer(matrix, "matrix");
}

LightProbes::LightProbes(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_BakedPositions(kMemDynamicArray), m_BakedCoefficients(kMemDynamicArray),
      m_Tetrahedra(kMemDynamicArray), m_HullRays(kMemDynamicArray)
{
}

template<class TransferFunction>
void LightProbes::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // A remap pass is only after object references, and the four arrays hold none; the base class
    // has already been visited.
    if (transfer.IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_BakedPositions, "bakedPositions", kMetaHidden);
    transfer.Transfer(m_BakedCoefficients, "bakedCoefficients");
    transfer.Transfer(m_Tetrahedra, "tetrahedra", kMetaHidden);
    transfer.Transfer(m_HullRays, "hullRays", kMetaHidden);
}

// The arguments must not be this object's own arrays: those are emptied before the copying starts.
void LightProbes::SetBakedData(const Positions& positions, const Coefficients& coefficients,
                               const Tetrahedra& tetrahedra, const Positions& hullRays)
{
    // Borrowed (resource-image) views are dropped first so the copies never write into them.
    m_BakedPositions.clear_dealloc();
    m_BakedCoefficients.clear_dealloc();
    m_Tetrahedra.clear_dealloc();
    m_HullRays.clear_dealloc();
    m_BakedPositions.assign(positions.begin(), positions.end());
    m_BakedCoefficients.assign(coefficients.begin(), coefficients.end());
    m_Tetrahedra.assign(tetrahedra.begin(), tetrahedra.end());
    m_HullRays.assign(hullRays.begin(), hullRays.end());
}

// count is in floats, 27 per probe: 4 probes need exactly 108. With 107 the message reports 107 /
// 27 = 3 sets against 4, and the old coefficients stay as they were.
void LightProbes::SetBakedCoefficients(const float* data, int count)
{
    const int probeCount = GetPositionsSize();
    if (data == nullptr || count < 0 || count != probeCount * 27)
    {
        ErrorString(Format("Number of coefficient sets (%i) has to be equal to current light probe count (%i).",
                           count / 27, probeCount));
        return;
    }
    // The cast reads the floats as consecutive sets, so LightProbeCoefficients must stay exactly
    // 27 floats without padding.
    const LightProbeCoefficients* sets = reinterpret_cast<const LightProbeCoefficients*>(data);
    // Only a borrowed view has to be dropped before writing; an array that owns its data can be
    // assigned over directly.
    if (!m_BakedCoefficients.owns_data())
        m_BakedCoefficients.clear_dealloc();
    m_BakedCoefficients.assign(sets, sets + probeCount);
}

// ---------------------------------------------------------------- roots and triangles

float SolveCubic(float a, float b, float c)
{
    const double A = a, B = b, C = c;
    const double d = A / 3.0;
    const double e = B / 3.0 - d * d;
    const double g = d * d * d - d * B / 2.0 + C / 2.0;
    const double h = e * e * e + g * g;
    // Cardano's form. The two cube roots multiply to -e, so the second is -e / u. For a = 0, b =
    // 3, c = -4: e = 1, g = -2, h = 5, q = 4.236, u = 1.618, and the root is 1.618 - 0.618 = 1.
    if (h >= 0.0)
    {
        const double q = std::sqrt(h) - g;
        if (q > 0.0)
        {
            const double u = std::cbrt(q);
            return float(u - (d + e / u));
        }
        if (q == 0.0)
        {
            // The first cube root vanishes (the form below would divide by it): the root is the
            // second cube root, that of -g - sqrt(h) = -2g, alone.
            return float(std::cbrt(-2.0 * g) - d);
        }
        const double u = std::cbrt(-q);
        return float(-u - (d - e / u));
    }
    // Three distinct real roots. h < 0 forces e < 0 and |g| < r, so the square root and acos stay
    // in their domains. theta / 3 lies between 0 and 60 degrees, which selects the largest root:
    // for a = -6, b = 11, c = -6 (roots 1, 2, 3) the result is 3.
    const double r = std::sqrt(-e * e * e);
    const double theta = std::acos(-g / r);
    const double u = std::cbrt(r);
    return float(std::cos(theta / 3.0) * (u - e / u) - d);
}

// Returns 0 without touching the roots when there is no solution, and 1 with both roots equal when
// a is near zero and the equation is linear. Otherwise it returns 2, and root1 is the larger root
// only for a > 0: a = 1, b = -3, c = 2 gives root1 = 2, root2 = 1.
int SolveQuadratic(float a, float b, float c, float& root1, float& root2)
{
    if (std::fabs(a) < 0.00001f)
    {
        if (std::fabs(b) > 0.00001f)
        {
            root1 = root2 = -c / b;
            return 1;
        }
        return 0;
    }
    const float disc = b * b - 4.0f * a * c;
    if (disc < 0.0f)
        return 0;
    const float s = std::sqrt(disc);
    root1 = (s - b) * 0.5f / a;
    root2 = (-b - s) * 0.5f / a;
    return 2;
}

// Weights are ratios of signed areas, so the winding cancels out. The triangle must have a
// non-zero area, since total is a divisor. For corners (0,0,0), (1,0,0), (0,1,0) and p = (0.25,
// 0.25, 0) the weights are 0.5, 0.25, 0.25.
Vector3f GetBarycentricCoordinatesInTriangle(const Vector3f& q0, const Vector3f& q1, const Vector3f& q2,
                                             const Vector3f& p)
{
    const Vector3f n = Cross(q1 - q0, q2 - q0);
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    // The two kept axes of each point.
    int u, v;
    // Dropping the axis where the normal is largest keeps the projected triangle as big as
    // possible; another axis could flatten it to a line.
    if (ay <= ax && ax >= az)
        u = 1, v = 2;
    else if (ay >= ax && ay >= az)
        u = 0, v = 2;
    else
        u = 0, v = 1;
    auto area = [u, v](const Vector3f& a, const Vector3f& b, const Vector3f& c) {
        return (b[u] - a[u]) * (c[v] - a[v]) - (b[v] - a[v]) * (c[u] - a[u]);
    };
    const float total = area(q0, q1, q2);
    const float w0 = area(p, q1, q2) / total;
    const float w1 = area(q0, p, q2) / total;
    return Vector3f(w0, w1, 1.0f - w0 - w1);
}

// ---------------------------------------------------------------- cell weights

bool LightProbes::GetBarycentricCoordinatesForOuterCell(const Tetrahedron& cell, const Vector3f& p, float weights[4],
                                                        float& hullValue) const
{
    const int probeCount = GetPositionsSize();
    const int rayCount = int(m_HullRays.size());
    // The three corners index both the positions and the hull rays, so both sizes are checked
    // before any read.
    for (int k = 0; k < 3; ++k)
        if (cell.indices[k] < 0 || cell.indices[k] >= probeCount || cell.indices[k] >= rayCount)
            return false;
    const Vector3f& p0 = m_BakedPositions[size_t(cell.indices[0])];
    const Vector3f& p1 = m_BakedPositions[size_t(cell.indices[1])];
    const Vector3f& p2 = m_BakedPositions[size_t(cell.indices[2])];
    const Vector3f n = Cross(p2 - p0, p1 - p0);
    // n is not normalised: the sign of t tells the side of the hull triangle, but its size also
    // scales with the triangle's area.
    const float t = Dot(p - p0, n);
    hullValue = t;
    if (t < 0.0f)
    {
        // The inner side of the hull triangle: on to the inner cell behind it.
        weights[0] = weights[1] = weights[2] = 0.0f;
        // As the only negative weight, this makes the walk step to neighbors[3].
        weights[3] = -1.0f;
        return true;
    }
    const Matrix3x4f& m = cell.matrix;
    float coefficient[3];
    // Here the matrix is applied to the position itself with its translation column, giving the
    // polynomial's coefficients below the leading one, or all three of the quadratic.
    for (int r = 0; r < 3; ++r)
        coefficient[r] = m.Get(r, 0) * p.x + m.Get(r, 1) * p.y + m.Get(r, 2) * p.z + m.Get(r, 3);
    float s;
    // In an outer cell the fourth index selects the equation: -1 means cubic, any other negative
    // value quadratic.
    if (cell.indices[3] == -1)
        s = SolveCubic(coefficient[0], coefficient[1], coefficient[2]);
    else
    {
        float root1 = 0.0f, root2 = 0.0f;
        s = SolveQuadratic(coefficient[0], coefficient[1], coefficient[2], root1, root2) > 0 ? root1 : t;
    }
    hullValue = s;
    // Moving each corner by s along its own ray slides the hull triangle outwards to the level of
    // p, where three ordinary triangle weights suffice.
    const Vector3f q0 = p0 + s * m_HullRays[size_t(cell.indices[0])];
    const Vector3f q1 = p1 + s * m_HullRays[size_t(cell.indices[1])];
    const Vector3f q2 = p2 + s * m_HullRays[size_t(cell.indices[2])];
    const Vector3f w = GetBarycentricCoordinatesInTriangle(q0, q1, q2, p);
    weights[0] = w.x;
    weights[1] = w.y;
    weights[2] = w.z;
    // Zero passes the walk's test, so the three triangle weights alone decide whether this cell is
    // accepted.
    weights[3] = 0.0f;
    return true;
}

// Returns false only for corner indices out of range; a position outside the cell still gives
// true, with a negative weight. hullValue is written for outer cells only.
bool LightProbes::GetBarycentricCoordinates(const Tetrahedron& cell, const Vector3f& p, float weights[4],
                                            float& hullValue) const
{
    if (cell.indices[3] < 0)
        return GetBarycentricCoordinatesForOuterCell(cell, p, weights, hullValue);
    const int probeCount = GetPositionsSize();
    for (int k = 0; k < 4; ++k)
        if (cell.indices[k] >= probeCount || cell.indices[k] < 0)
            return false;
    const Vector3f d = p - m_BakedPositions[size_t(cell.indices[3])];
    const Matrix3x4f& m = cell.matrix;
    // Offsets are taken from corner 3, so at that corner d is zero and the weights become 0, 0, 0,
    // 1.
    for (int r = 0; r < 3; ++r)
        weights[r] = m.Get(r, 0) * d.x + m.Get(r, 1) * d.y + m.Get(r, 2) * d.z;
    weights[3] = 1.0f - weights[0] - weights[1] - weights[2];
    return true;
}

// ---------------------------------------------------------------- the walk

bool LightProbes::FindTetrahedron(const Vector3f& position, int& index, float weights[4], float& hullValue) const
{
    const int cellCount = GetTetrahedraSize();
    if (index < 0 || index >= cellCount)
        index = 0;
    // The limit ends a walk that would circle among cells; with no cells the loop is skipped and
    // nothing is found.
    for (int steps = 0; steps < cellCount; ++steps)
    {
        // The range is tested again at every step because index may come from a stored neighbour.
        if (index < 0 || index >= cellCount ||
            !GetBarycentricCoordinates(m_Tetrahedra[size_t(index)], position, weights, hullValue))
            break;
        const float w0 = weights[0], w1 = weights[1], w2 = weights[2], w3 = weights[3];
        if (w0 >= 0.0f && w1 >= 0.0f && w2 >= 0.0f && w3 >= 0.0f)
            return true;
        // The most negative weight names the corner whose opposite face p lies furthest beyond in
        // weight terms, and neighbors[j] leads across it. Ties go to the later corner: -0.5, -0.5,
        // 1, 1 gives j = 1.
        int j;
        if (w0 < w1 && w0 < w2 && w0 < w3)
            j = 0;
        else if (w1 < w2 && w1 < w3)
            j = 1;
        else if (w2 < w3)
            j = 2;
        else
            j = 3;
        index = m_Tetrahedra[size_t(index)].neighbors[j];
    }
    // Bad cell data, or the step limit: the last neighbour was never evaluated, so these
    // weights belong to another cell. Nothing is found.
    index = -1;
    return false;
}

void LightProbes::GetInterpolatedLightProbe(const Vector3f& position, Renderer* renderer, float coefficients[27],
                                            int& tetIndex, float weights[4], float& hullValue) const
{
    // Cleared first, so each early return leaves zero coefficients, and the blend below can
    // accumulate.
    std::memset(coefficients, 0, sizeof(float) * 27);
    hullValue = 0.0f;
    const int cellCount = GetTetrahedraSize();
    // Equal sizes are needed because the walk checks corners against the probe count, while the
    // blend uses them to index the coefficients.
    if (cellCount == 0 || m_BakedCoefficients.size() != m_BakedPositions.size())
    {
        tetIndex = -1;
        weights[0] = weights[1] = weights[2] = weights[3] = 0.0f;
        return;
    }
    // A valid index from the caller takes precedence; the renderer's remembered cell is only the
    // fallback.
    if ((tetIndex < 0 || tetIndex >= cellCount) && renderer != nullptr)
        tetIndex = renderer->GetLastLightProbeTetIndex();
    // On failure tetIndex is -1 and the renderer keeps its earlier cell.
    if (!FindTetrahedron(position, tetIndex, weights, hullValue))
    {
        weights[0] = weights[1] = weights[2] = weights[3] = 0.0f;
        return;
    }
    if (renderer != nullptr)
        renderer->SetLastLightProbeTetIndex(tetIndex);
    // The walk checked every corner of this cell against the probe count.
    const Tetrahedron& cell = m_Tetrahedra[size_t(tetIndex)];
    // An outer cell's fourth index is negative and must not be used to read a probe.
    const int corners = cell.indices[3] < 0 ? 3 : 4;
    for (int k = 0; k < corners; ++k)
    {
        const float* sh = m_BakedCoefficients[size_t(cell.indices[k])].sh;
        for (int j = 0; j < 27; ++j)
            coefficients[j] += weights[k] * sh[j];
    }
}

// Returns null without lightmap settings, without a probe object, or when that object is of
// another class, so callers must test the result.
LightProbes* GetLightProbes()
{
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    // A placeholder of class 197 (the class not registered) is no probe set.
    return settings != nullptr ? dynamic_cast<LightProbes*>(settings->GetLightProbes()) : nullptr;
}

void RegisterLightProbesClass()
{
    SetClassRegistrationWithTransferSlots<LightProbes>();
}

// The Transfer bodies are templates defined in this source file, so their instantiations have to
// be made here.
INSTANTIATE_TEMPLATE_TRANSFER(LightProbes)

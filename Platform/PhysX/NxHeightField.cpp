// Height fields and their shapes: the samples the SDK keeps, and the triangles a shape builds
// from them for queries and the back end.
#include "Platform/PhysX/NxHeightField.h"
#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Rows or columns past this are not a height field of this kit.
const NxU32 kMaxHeightFieldSide = 1u << 13;

// Repacks strided source samples into a tight row-major array. With 3 columns, a row stride of 24
// and a sample stride of 8, sample (1, 2) is read at byte 24 + 16 = 40 and lands at index 5. The
// byte copy puts no alignment demand on the source.
void CopySamples(KitVector<NxU32>& out, NxU32 rows, NxU32 columns, const void* samples, NxU32 rowStride, NxU32 sampleStride)
{
    out.resize(size_t(rows) * columns);
    const unsigned char* base = static_cast<const unsigned char*>(samples);
    for (NxU32 i = 0; i < rows; ++i)
        for (NxU32 j = 0; j < columns; ++j)
            std::memcpy(&out[size_t(i) * columns + j], base + size_t(i) * rowStride + size_t(j) * sampleStride, 4);
}
}  // namespace

// Two samples a side give at least one cell, so the rows - 1 and columns - 1 used later are never
// zero. The upper bound of 8192 a side caps a field at 2^26 samples, which keeps vertex indices
// within 32 bits.
bool NxHeightFieldDesc::isValid() const
{
    return nbRows >= 2 && nbColumns >= 2 && nbRows <= kMaxHeightFieldSide && nbColumns <= kMaxHeightFieldSide &&
           samples != nullptr && sampleStride >= 4 && format == NX_HF_S16_TM && std::isfinite(verticalExtent) &&
           std::isfinite(thickness) && std::isfinite(convexEdgeThreshold);
}

// The cast is unchecked, so the caller must pass a height-field shape descriptor. A negative
// heightScale is accepted; the row and column scales must be positive because CellsUnder divides
// by them.
bool KitHeightFieldShapeDescValid(const NxShapeDesc& desc)
{
    const NxHeightFieldShapeDesc& d = static_cast<const NxHeightFieldShapeDesc&>(desc);
    return d.heightField != nullptr && KitFinitePositive(d.rowScale) && KitFinitePositive(d.columnScale) &&
           std::isfinite(d.heightScale) && d.heightScale != 0.0f;
}

// Validation comes before any write, which is what lets loadFromDesc promise an unchanged field on
// failure. Source rows are taken to follow each other without padding, hence the row stride of
// nbColumns * sampleStride.
bool NxHeightField::Load(const NxHeightFieldDesc& desc)
{
    if (!desc.isValid())
        return false;
    CopySamples(m_Samples, desc.nbRows, desc.nbColumns, desc.samples, desc.nbColumns * desc.sampleStride, desc.sampleStride);
    m_Desc = desc;
    // From here the descriptor describes the packed copy. The caller's pointer is dropped, since
    // that memory may go away; saveToDesc fills in the field's own.
    m_Desc.sampleStride = 4;
    m_Desc.samples = nullptr;
    return true;
}

NxU32 NxHeightField::getNbRows() const { NX_CHECK_LIVE(0u); return m_Desc.nbRows; }
NxU32 NxHeightField::getNbColumns() const { NX_CHECK_LIVE(0u); return m_Desc.nbColumns; }
NxHeightFieldFormat NxHeightField::getFormat() const { NX_CHECK_LIVE(NX_HF_S16_TM); return m_Desc.format; }
NxReal NxHeightField::getConvexEdgeThreshold() const { NX_CHECK_LIVE(0.0f); return m_Desc.convexEdgeThreshold; }

bool NxHeightField::saveToDesc(NxHeightFieldDesc& desc) const
{
    NX_CHECK_LIVE(false);
    desc = m_Desc;
    // This points at live storage: later modifySamples calls show through it, and a reload with
    // another size can leave it dangling.
    desc.samples = m_Samples.data();
    return true;
}

bool NxHeightField::loadFromDesc(const NxHeightFieldDesc& desc)
{
    NX_CHECK_LIVE(false);
    NX_RECORD("NxHeightField::loadFromDesc(rows %u, columns %u, format %u, stride %u)", desc.nbRows, desc.nbColumns,
              unsigned(desc.format), desc.sampleStride);
    if (!Load(desc))
    {
        NX_KIT_ERROR(NXE_INVALID_PARAMETER, "NxHeightField::loadFromDesc: invalid height field descriptor");
        return false;
    }
    return true;
}

bool NxHeightField::modifySamples(NxU32 startRow, NxU32 startColumn, NxU32 nbRows, NxU32 nbColumns, NxU32 rowStrideBytes,
                                  const void* samples)
{
    NX_CHECK_LIVE(false);
    NX_RECORD("NxHeightField::modifySamples(%u, %u, %u, %u, stride %u)", startRow, startColumn, nbRows, nbColumns,
              rowStrideBytes);
    // An empty block succeeds before the other checks, even with null samples or a start outside
    // the field.
    if (nbRows == 0 || nbColumns == 0)
        return true;
    // Compared as differences so that large starts cannot wrap.
    if (samples == nullptr || startRow >= m_Desc.nbRows || nbRows > m_Desc.nbRows - startRow ||
        startColumn >= m_Desc.nbColumns || nbColumns > m_Desc.nbColumns - startColumn || rowStrideBytes < nbColumns * 4u)
    {
        NX_KIT_ERROR(NXE_INVALID_PARAMETER, "NxHeightField::modifySamples: the block lies outside the height field");
        return false;
    }
    const unsigned char* base = static_cast<const unsigned char*>(samples);
    // Within a source row the samples must be packed 4 bytes apart; only whole rows may have gaps
    // between them. The target index uses the field's own column count, not the block's.
    for (NxU32 i = 0; i < nbRows; ++i)
        std::memcpy(&m_Samples[size_t(startRow + i) * m_Desc.nbColumns + startColumn], base + size_t(i) * rowStrideBytes,
                    size_t(nbColumns) * 4);
    return true;
}

// A 0 is also a legal sample (height 0, both materials 0), so callers that need to tell the two
// apart must check the range themselves.
NxU32 NxHeightField::getSample(NxU32 row, NxU32 column) const
{
    NX_CHECK_LIVE(0u);
    if (row >= m_Desc.nbRows || column >= m_Desc.nbColumns)
        return 0;
    return m_Samples[size_t(row) * m_Desc.nbColumns + column];
}

// Builds one vertex per sample and two triangles per cell, all owned by the shape. The field
// pointer is used unchecked, so the descriptor must have passed KitHeightFieldShapeDescValid.
NxHeightFieldShape::NxHeightFieldShape(NxActor* actor, const NxHeightFieldShapeDesc& desc)
    : NxShape(actor, desc), m_HeightScale(desc.heightScale), m_RowScale(desc.rowScale), m_ColumnScale(desc.columnScale),
      m_HighBits(desc.materialIndexHighBits), m_HoleMaterial(desc.holeMaterial), m_Rows(0), m_Columns(0),
      m_HasHoles(false)
{
    m_MeshData = desc.heightField;
    m_MeshFlags = desc.meshFlags;
    const NxHeightField& field = *desc.heightField;
    NxHeightFieldDesc fieldDesc;
    field.saveToDesc(fieldDesc);
    m_Rows = fieldDesc.nbRows;
    m_Columns = fieldDesc.nbColumns;
    const KitVector<NxU32>& samples = field.Samples();
    m_Points.resize(samples.size());
    for (NxU32 i = 0; i < m_Rows; ++i)
        for (NxU32 j = 0; j < m_Columns; ++j)
        {
            const size_t k = size_t(i) * m_Columns + j;
            // With row scale 2, height scale 0.5 and column scale 3, a height of 100 at (2, 3)
            // becomes (4, 50, 9).
            m_Points[k] = NxVec3(NxReal(i) * m_RowScale, NxReal(NxHeightFieldSample::Height(samples[k])) * m_HeightScale,
                                 NxReal(j) * m_ColumnScale);
        }
    // Two triangles of three indices per cell: a 3 x 4 field has 2 x 3 cells and needs 36 indices.
    m_Triangles.reserve(size_t(m_Rows - 1) * (m_Columns - 1) * 6);
    // Samples carry 7-bit materials, so the high bits sit just above them: high bits 1 and
    // material 5 make 133, the value compared with the hole material. With both descriptor
    // defaults at 0, triangles of material 0 are holes.
    const NxU32 highBits = NxU32(m_HighBits) << 7;
    auto add = [&](NxU32 material, NxU32 a, NxU32 b, NxU32 c) {
        if ((highBits | material) == m_HoleMaterial)
        {
            // A hole keeps its face index as a degenerate face that no query meets.
            m_HasHoles = true;
            b = c = a;
        }
        m_Triangles.push_back(a);
        m_Triangles.push_back(b);
        m_Triangles.push_back(c);
    };
    for (NxU32 i = 0; i + 1 < m_Rows; ++i)
        for (NxU32 j = 0; j + 1 < m_Columns; ++j)
        {
            // The cell's corners are a (i, j), b (i + 1, j), c (i + 1, j + 1) and d (i, j + 1).
            // With 4 columns, cell (1, 2) has a = 6, b = 10, c = 11, d = 7. Only the sample at a
            // supplies materials and tessellation; the last row and column add heights alone.
            const NxU32 a = i * m_Columns + j, b = (i + 1) * m_Columns + j, c = b + 1, d = a + 1;
            const NxU32 sample = samples[a];
            // In both splits material 0 goes to the triangle holding d and is added first, so it
            // takes the even face index. The vertex order makes the faces point to +y and must be
            // kept.
            if (NxHeightFieldSample::TessFlag(sample))
            {
                add(NxHeightFieldSample::Material0(sample), a, d, c);
                add(NxHeightFieldSample::Material1(sample), a, c, b);
            }
            else
            {
                add(NxHeightFieldSample::Material0(sample), a, d, b);
                add(NxHeightFieldSample::Material1(sample), b, d, c);
            }
        }
    // The geometry refers to the shape's own arrays, so they must stay in place for as long as it
    // is used.
    m_Geometry.points = &m_Points;
    m_Geometry.triangles = &m_Triangles;
    m_Geometry.flip = false;
}

NxReal NxHeightFieldShape::getHeightScale() const { NX_CHECK_LIVE(0.0f); return m_HeightScale; }
NxReal NxHeightFieldShape::getRowScale() const { NX_CHECK_LIVE(0.0f); return m_RowScale; }
NxReal NxHeightFieldShape::getColumnScale() const { NX_CHECK_LIVE(0.0f); return m_ColumnScale; }

void NxHeightFieldShape::saveToDesc(NxHeightFieldShapeDesc& desc) const
{
    NX_CHECK_LIVE();
    desc.heightField = static_cast<NxHeightField*>(m_MeshData);
    desc.heightScale = m_HeightScale;
    desc.rowScale = m_RowScale;
    desc.columnScale = m_ColumnScale;
    desc.materialIndexHighBits = m_HighBits;
    desc.holeMaterial = m_HoleMaterial;
    desc.meshFlags = m_MeshFlags;
    SaveCommonToDesc(desc);
}

// Clips the ray to the field's x-z rectangle one axis at a time, then takes the cells under the
// box around what is left. Height is ignored, so the result is a superset of the cells the ray
// really crosses.
bool NxHeightFieldShape::CandidateCells(const NxVec3& origin, const NxVec3& dir, NxReal maxDist, NxU32& rowBegin,
                                        NxU32& rowEnd, NxU32& columnBegin, NxU32& columnEnd) const
{
    const NxReal extent[2] = {NxReal(m_Rows - 1) * m_RowScale, NxReal(m_Columns - 1) * m_ColumnScale};
    const int axis[2] = {0, 2};
    NxReal t0 = 0.0f, t1 = maxDist;
    for (int k = 0; k < 2; ++k)
    {
        const NxReal o = origin[axis[k]], d = dir[axis[k]];
        // A ray that hardly moves along this axis stays inside or outside the strip for its whole
        // length; testing the origin avoids dividing by almost zero.
        if (std::fabs(d) < 1e-12f)
        {
            if (o < 0.0f || o > extent[k])
                return false;
            continue;
        }
        NxReal a = (0.0f - o) / d, b = (extent[k] - o) / d;
        // A ray heading in the negative direction meets the far side first; the swap makes a the
        // entry and b the exit.
        if (a > b)
            std::swap(a, b);
        // Extent 10, origin -5, direction 1 and maxDist 8 give a = 5 and b = 15, leaving 5 to 8,
        // that is 0 to 3 along the axis.
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        if (t0 > t1)
            return false;
    }
    const NxVec3 p = origin + dir * t0, q = origin + dir * t1;
    return CellsUnder(std::min(p.x, q.x), std::min(p.z, q.z), std::max(p.x, q.x), std::max(p.z, q.z), rowBegin, rowEnd,
                      columnBegin, columnEnd);
}

bool NxHeightFieldShape::CellsUnder(NxReal xMin, NxReal zMin, NxReal xMax, NxReal zMax, NxU32& rowBegin, NxU32& rowEnd,
                                    NxU32& columnBegin, NxU32& columnEnd) const
{
    // The end is exclusive, so one of its added 2 is for that and the other is slack. With scale 2
    // and 10 cells, 5 to 7 gives first = 2 - 1 = 1 and last = 3 + 2 = 5, cells 1 to 4.
    auto span = [](NxReal lo, NxReal hi, NxReal scale, NxU32 cells, NxU32& begin, NxU32& end) {
        // One cell of slack on each side absorbs the rounding of the ends; NaN spans give none.
        const NxReal first = std::floor(lo / scale) - 1.0f, last = std::floor(hi / scale) + 2.0f;
        // Clamping comes before the conversion because turning a negative or too large float into
        // an unsigned integer is undefined.
        begin = first > 0.0f ? NxU32(std::min(first, NxReal(cells))) : 0u;
        end = last > 0.0f ? NxU32(std::min(last, NxReal(cells))) : 0u;
        if (std::isnan(first) || std::isnan(last))
            begin = end = 0;
    };
    span(xMin, xMax, m_RowScale, m_Rows - 1, rowBegin, rowEnd);
    span(zMin, zMax, m_ColumnScale, m_Columns - 1, columnBegin, columnEnd);
    // A box well past the far edge clamps both ends to the cell count and comes out empty. One
    // just outside can still yield an edge cell through the slack, so true means candidates, not a
    // certain overlap.
    return rowBegin < rowEnd && columnBegin < columnEnd;
}

#pragma once
// Height fields: a grid of rows x columns samples (rows along the shape's local x, columns
// along its local z), each a 16-bit height with the materials of the cell's two triangles and
// the cell's tessellation bit. The SDK creates and releases them; a height-field shape places
// one with its scales on a static actor and takes a copy of its triangles when it is made, so
// a changed field reaches the scene when its shapes are made again.
#include "Platform/PhysX/NxShape.h"

enum NxHeightFieldFormat
{
    NX_HF_S16_TM = 1  // 16-bit height, 7-bit material 0, tessellation bit, 7-bit material 1
};

enum NxHeightFieldFlags
{
    NX_HF_NO_BOUNDARY_EDGES = 1 << 0
};

// One sample as it is packed in a 32-bit word of the NX_HF_S16_TM format.
struct NxHeightFieldSample
{
    static NxU32 Pack(int16_t height, NxU32 material0, bool tessFlag, NxU32 material1)
    {
        return NxU32(NxU16(height)) | (material0 & 0x7F) << 16 | NxU32(tessFlag) << 23 | (material1 & 0x7F) << 24;
    }
    static int16_t Height(NxU32 sample) { return int16_t(NxU16(sample & 0xFFFF)); }
    static NxU32 Material0(NxU32 sample) { return (sample >> 16) & 0x7F; }
    static bool TessFlag(NxU32 sample) { return ((sample >> 23) & 1) != 0; }
    static NxU32 Material1(NxU32 sample) { return (sample >> 24) & 0x7F; }
};

struct NxHeightFieldDesc
{
    NxU32 nbRows = 0;
    NxU32 nbColumns = 0;
    NxHeightFieldFormat format = NX_HF_S16_TM;
    NxU32 sampleStride = 4;  // bytes from one sample to the next, at least 4
    const void* samples = nullptr;  // nbRows x nbColumns samples, row by row
    NxReal verticalExtent = 0.0f;
    NxReal thickness = 0.0f;
    NxReal convexEdgeThreshold = 0.0f;
    NxU32 flags = 0;

    // At least 2 x 2 samples, samples given, stride of at least 4 bytes, the one format, finite values.
    bool isValid() const;
};

class NxHeightField
{
public:
    NxU32 getNbRows() const;
    NxU32 getNbColumns() const;
    NxHeightFieldFormat getFormat() const;
    NxReal getConvexEdgeThreshold() const;
    // The descriptor's values; samples points to the field's own copy.
    bool saveToDesc(NxHeightFieldDesc& desc) const;
    // Replaces the whole field from a new descriptor; false (field unchanged) when it is invalid.
    bool loadFromDesc(const NxHeightFieldDesc& desc);
    // Writes a block of samples (rows startRow.., columns startColumn..) read with the given
    // row stride; false, with a kit error and nothing written, for a block outside the field.
    bool modifySamples(NxU32 startRow, NxU32 startColumn, NxU32 nbRows, NxU32 nbColumns, NxU32 rowStrideBytes,
                       const void* samples);
    // The packed sample at (row, column); 0 outside the field.
    NxU32 getSample(NxU32 row, NxU32 column) const;
    NxU32 getReferenceCount() const { return 0; }

    // Kit-internal.
    bool Load(const NxHeightFieldDesc& desc);
    const KitVector<NxU32>& Samples() const { return m_Samples; }

private:
    NxHeightFieldDesc m_Desc;
    KitVector<NxU32> m_Samples;
};

struct NxHeightFieldShapeDesc : NxShapeDesc
{
    NxHeightField* heightField = nullptr;
    NxReal heightScale = 1.0f;
    NxReal rowScale = 1.0f;
    NxReal columnScale = 1.0f;
    NxMaterialIndex materialIndexHighBits = 0;  // shifted left by 7 onto each sample's material
    NxMaterialIndex holeMaterial = 0;           // triangles of this material are holes
    NxU32 meshFlags = 0;                        // NxMeshShapeFlag
    NxHeightFieldShapeDesc() : NxShapeDesc(NX_SHAPE_HEIGHTFIELD) {}
};

// A height field placed in an actor: vertex (row i, column j) sits at
// (i x rowScale, height x heightScale, j x columnScale) in the shape's frame. Cell (i, j) holds
// faces 2 (i (columns - 1) + j) and that + 1, facing +y; with the cell's tessellation bit the
// diagonal runs from (i, j) to (i + 1, j + 1), else from (i + 1, j) to (i, j + 1). A hole face
// keeps its index and is never hit.
class NxHeightFieldShape : public NxShape
{
public:
    NxHeightFieldShape(NxActor* actor, const NxHeightFieldShapeDesc& desc);
    NxHeightField& getHeightField() const { return *static_cast<NxHeightField*>(m_MeshData); }
    NxReal getHeightScale() const;
    NxReal getRowScale() const;
    NxReal getColumnScale() const;
    void saveToDesc(NxHeightFieldShapeDesc& desc) const;

    // Kit-internal: whether any face is a hole; the heights as the shape placed them.
    bool HasHoles() const { return m_HasHoles; }
    NxU32 Rows() const { return m_Rows; }
    NxReal RowScaleInternal() const { return m_RowScale; }
    NxReal ColumnScaleInternal() const { return m_ColumnScale; }
    NxU32 Columns() const { return m_Columns; }
    // The cells [rowBegin, rowEnd) x [columnBegin, columnEnd) that a local ray of up to maxDist can
    // cross over the field's x-z rectangle; false when it misses the rectangle.
    bool CandidateCells(const NxVec3& origin, const NxVec3& dir, NxReal maxDist, NxU32& rowBegin, NxU32& rowEnd,
                        NxU32& columnBegin, NxU32& columnEnd) const;
    // The cells [rowBegin, rowEnd) x [columnBegin, columnEnd) under the local x-z box (with one
    // cell of slack); false when none.
    bool CellsUnder(NxReal xMin, NxReal zMin, NxReal xMax, NxReal zMax, NxU32& rowBegin, NxU32& rowEnd,
                    NxU32& columnBegin, NxU32& columnEnd) const;

private:
    NxReal m_HeightScale, m_RowScale, m_ColumnScale;
    NxMaterialIndex m_HighBits, m_HoleMaterial;
    NxU32 m_Rows, m_Columns;
    bool m_HasHoles;
    KitVector<NxVec3> m_Points;
    KitVector<NxU32> m_Triangles;
};

// Kit-internal: a field given, finite positive row and column scales, a finite non-zero height scale.
bool KitHeightFieldShapeDescValid(const NxShapeDesc& desc);

#include "Platform/PhysX/BulletHeightField.h"
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <algorithm>
#include "Platform/PhysX/NxHeightField.h"

namespace
{
// Bullet's terrain is centred on its bounds; this compound holds it offset back to the kit's
// corner origin and owns the terrain and the heights it reads.
class KitHeightFieldShape : public btCompoundShape
{
public:
    KitHeightFieldShape(btHeightfieldTerrainShape* terrain, KitVector<btScalar>* heights, const btTransform& offset)
        : btCompoundShape(false, 1), m_Terrain(terrain), m_Heights(heights)
    {
        addChildShape(offset, terrain);
    }
    ~KitHeightFieldShape() override
    {
        delete m_Terrain;
        delete m_Heights;
    }

private:
    btHeightfieldTerrainShape* m_Terrain;
    KitVector<btScalar>* m_Heights;
};
}  // namespace

btCollisionShape* MakeBulletHeightField(const NxHeightFieldShape& shape)
{
    if (shape.HasHoles())
        return nullptr;
    const NxU32 rows = shape.Rows(), columns = shape.Columns();
    const KitVector<NxVec3>& points = *shape.m_Geometry.points;
    // Bullet reads x (its stick width) fastest; the kit's rows run along x, so the heights are
    // stored column by column.
    KitVector<btScalar>* heights = new KitVector<btScalar>(size_t(rows) * columns);
    btScalar lo = points[0].y, hi = points[0].y;
    for (NxU32 i = 0; i < rows; ++i)
        for (NxU32 j = 0; j < columns; ++j)
        {
            const btScalar y = points[size_t(i) * columns + j].y;
            (*heights)[size_t(j) * rows + i] = y;
            lo = std::min(lo, y);
            hi = std::max(hi, y);
        }
    // Bullet takes one diagonal for every cell: the first cell's, by its tessellation bit.
    const bool flip = NxHeightFieldSample::TessFlag(shape.getHeightField().Samples()[0]);
    btHeightfieldTerrainShape* terrain =
        new btHeightfieldTerrainShape(int(rows), int(columns), heights->data(), lo, hi, 1, flip);
    terrain->setLocalScaling(btVector3(shape.RowScaleInternal(), 1.0f, shape.ColumnScaleInternal()));
    terrain->setMargin(0.0f);
    const btTransform offset(btQuaternion::getIdentity(),
                             btVector3(btScalar(rows - 1) * 0.5f * shape.RowScaleInternal(), (lo + hi) * 0.5f,
                                       btScalar(columns - 1) * 0.5f * shape.ColumnScaleInternal()));
    return new KitHeightFieldShape(terrain, heights, offset);
}

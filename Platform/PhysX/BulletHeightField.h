#pragma once
// The Bullet shape of a kit height field: Bullet's height-field terrain over the shape's heights,
// moved so that sample (0, 0) sits at the shape's origin. Internal to Platform/PhysX.
class btCollisionShape;
class NxHeightFieldShape;

// Null when the field has holes (Bullet's terrain has none; the caller uses the triangles).
btCollisionShape* MakeBulletHeightField(const NxHeightFieldShape& shape);

#pragma once
// Linear sweeps of convex volumes (boxes, spheres, capsules, triangles, hulls) against one
// another and against whole shapes: the earliest fraction of a motion, without rotation, at
// which the moving volume touches the other. Mesh shapes are met by their triangles, convex
// meshes by their hull, height fields by the faces of the cells under the motion. Shared by
// both back ends: it reads only the kit's poses, sizes and cooked geometry.
// Internal to Platform/PhysX.
#include "Platform/PhysX/NxShape.h"

struct KitSweptVolume
{
    NxShapeType type;   // box, sphere, capsule; NX_SHAPE_MESH: one triangle; NX_SHAPE_CONVEX: a hull
    NxMat34 pose;       // world pose; a capsule lies along its local y axis
    NxVec3 dimensions;  // box half extents; sphere radius in x; capsule radius in x, cap-centre distance in y
    const NxVec3* points = nullptr;  // triangle: its three corners; hull: its points; local to pose
    NxU32 pointCount = 0;
};

KitSweptVolume KitVolumeOfShape(const NxShape& shape);
// The volumes that stand for the shapes when they move, appended with the shape of each: a box,
// sphere, capsule or wheel itself, a convex mesh's hull, each face of a triangle mesh with
// surface (its corners kept in corners, which must outlive the volumes); height fields and
// planes give none.
void KitMovingVolumesOfShapes(const KitVector<NxShape*>& shapes, KitVector<KitSweptVolume>& volumes, KitVector<NxShape*>& owners,
                              KitVector<NxVec3>& corners);
// The capsule around the world segment; false for non-finite points or a radius that is
// not finite and positive.
bool KitVolumeOfCapsule(const NxCapsule& capsule, KitSweptVolume& out);
// World box around the volume at its pose.
NxBounds3 KitVolumeBounds(const KitSweptVolume& volume);

struct KitSweepContact
{
    NxReal t;
    NxVec3 point;   // on the target
    NxVec3 normal;  // the target's outward normal there; against the motion when t is 0
    NxU32 face = 0; // the face met on a mesh or height-field shape (0 for every other shape)
};

// The signed distance of the two volumes at their poses (negative: the depth of their overlap),
// with the nearest point on b and b's outward normal towards a. False when no answer was found.
bool KitVolumeSeparation(const KitSweptVolume& a, const KitSweptVolume& b, NxReal& distance, KitSweepContact& out);

// The earliest t in [0, 1] at which moving, displaced by t x motion, touches target. Volumes
// that already overlap meet at t 0; volumes that only touch at the start meet there when the
// motion closes them. False when they never meet within the motion.
bool KitSweepVolume(const KitSweptVolume& moving, const NxVec3& motion, const KitSweptVolume& target,
                    KitSweepContact& out);

// The earliest touch of moving with any part of the target shape (a box, sphere or capsule
// itself; a triangle of a mesh or height field; a convex mesh's hull), with the face met.
// Zero-area triangles (a height field's holes among them) and triangles with a non-finite
// corner are never met. With passLeavingOverlaps a part the volume already overlaps is met
// at t 0, with the normal out of it, only when the motion goes further into it; without it
// an overlapped part is met at t 0 with the normal against the motion. Wheels and planes are
// never met.
bool KitSweepShape(const KitSweptVolume& moving, const NxVec3& motion, const NxShape& target, bool passLeavingOverlaps,
                   KitSweepContact& out);
// The signed distance of the volume to the nearest part of the target that its bounds meet
// (negative: the depth of the deepest overlap); false when no part is near enough to answer.
bool KitShapeSeparation(const KitSweptVolume& volume, const NxShape& target, NxReal& distance, KitSweepContact& out);

#pragma once
// Linear sweeps of convex volumes (boxes, spheres, capsules) against one another: the
// earliest fraction of a motion, without rotation, at which the moving volume touches
// the other. Shared by both back ends: it reads only the kit's poses and sizes.
// Internal to Platform/PhysX.
#include "Platform/PhysX/NxShape.h"

struct KitSweptVolume
{
    NxShapeType type;   // box, sphere or capsule
    NxMat34 pose;       // world pose; a capsule lies along its local y axis
    NxVec3 dimensions;  // box half extents; sphere radius in x; capsule radius in x, cap-centre distance in y
};

KitSweptVolume KitVolumeOfShape(const NxShape& shape);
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
};

// The signed distance of the two volumes at their poses (negative: the depth of their overlap),
// with the nearest point on b and b's outward normal towards a. False when no answer was found.
bool KitVolumeSeparation(const KitSweptVolume& a, const KitSweptVolume& b, NxReal& distance, KitSweepContact& out);

// The earliest t in [0, 1] at which moving, displaced by t x motion, touches target. Volumes
// that already overlap meet at t 0; volumes that only touch at the start meet there when the
// motion closes them. False when they never meet within the motion.
bool KitSweepVolume(const KitSweptVolume& moving, const NxVec3& motion, const KitSweptVolume& target,
                    KitSweepContact& out);

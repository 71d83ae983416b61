#pragma once
// Polygon and polyhedron clipping used to fit shadow volumes and light bounds. Every
// routine checks its fixed capacities and fails with no output when they would be exceeded.
#include <vector>
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Math/Vector3.h"

struct Plane;
class Matrix4x4f;
class MinMaxBounds;

enum
{
    kMaxClippedPolygonVertices = 255,  // output of one polygon clip (counts are bytes)
    kMaxClippedProjectedPoints = 128,  // working buffer of CalculateClippedProjectedBounds
    kMaxHullClipPoints = 256,          // points of one face buffer of ClipFrustumHullByBox
    kMaxHullClipFaces = 128,           // faces of one face buffer of ClipFrustumHullByBox
};

typedef std::vector<Vector3f, stl_allocator<Vector3f, kMemGeometryId> > ClippedHullPoints;

// Sutherland-Hodgman clip of a polygon against one plane, keeping the positive side.
// outPoints must hold kMaxClippedPolygonVertices points. Each intersection point is also
// appended to newPoints[newCount++] (newPoints holds newCapacity points). Returns
// outCount != 0. A polygon of 2 or fewer vertices, or a result that would exceed either
// capacity, gives outCount 0, false and newCount unchanged.
bool ClipPolygonByPlane(int count, const Vector3f* points, const Plane& plane, int& outCount, Vector3f* outPoints,
                        int& newCount, Vector3f* newPoints, int newCapacity);

// Grows bounds (min x, y, z then max x, y, z) by the polygons clipped against plane and
// projected by m; x and y are then limited to [-1, 1]. False, with bounds unchanged, when
// the clipped polygons exceed kMaxClippedProjectedPoints.
bool CalculateClippedProjectedBounds(const Vector3f* points, int polygonCount, const int* vertexCounts, const Plane& plane,
                                     const Matrix4x4f& m, float* bounds);

// The two face buffers ClipFrustumHullByBox works in (about 7 KB), for a caller that keeps
// them across calls; each call starts them empty.
struct HullClipBuffers
{
    // A list of faces stored one after the other.
    struct Faces
    {
        Vector3f points[kMaxHullClipPoints];
        int faceSizes[kMaxHullClipFaces];
        int faceCount = 0;
        int pointCount = 0;
    };
    Faces faces[2];
};

// Clips the frustum hull given by its eight corners against box and returns every vertex
// of the clipped hull, each followed by the point where the ray from it against direction
// leaves the box (when it does). False, with out empty, when nothing remains or a face
// buffer would overflow. Without buffers the call allocates its own.
bool ClipFrustumHullByBox(const Vector3f* corners, const Vector3f& direction, const MinMaxBounds& box, ClippedHullPoints& out,
                          HullClipBuffers* buffers = nullptr);

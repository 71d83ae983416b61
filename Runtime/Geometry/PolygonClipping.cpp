/*
 * Clips polygons against planes, either to grow projected bounds by what remains of several
 * polygons or to cut a frustum hull down to a box. Both jobs go through ClipPolygon, which tells
 * an empty result from a lack of space, so that callers can skip the first and give up on the
 * second. The hull clip keeps its faces in two buffers that swap roles after each plane, and
 * closes each cut except the last with a face made of the intersection points.
 */
#include "Runtime/Geometry/PolygonClipping.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/MinMaxBounds.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
enum ClipResult
{
    kClipEmpty,
    kClipKept,
    kClipOverflow,
};

// Walks the edges once and emits each edge's end point when it is inside, plus the crossing point
// when the edge changes side. outCount restarts at 0, while newCount is continued from the
// caller's value, so several faces can gather their crossings in one array.
ClipResult ClipPolygon(int count, const Vector3f* points, const Plane& plane, int& outCount, Vector3f* outPoints,
                       int& newCount, Vector3f* newPoints, int newCapacity)
{
    outCount = 0;
    if (count <= 2)
        return kClipEmpty;
    const int startNewCount = newCount;
    int emitted = 0;
    auto emit = [&](const Vector3f& p) {
        if (emitted >= kMaxClippedPolygonVertices)
            return false;
        outPoints[emitted++] = p;
        return true;
    };
    auto emitIntersection = [&](const Vector3f& a, const Vector3f& b) {
        Vector3f hit;
        // An edge nearly parallel to the plane may yield no crossing; that drops the point but is
        // not an overflow.
        if (!IntersectSegmentPlane(a, b, plane, hit))
            return true;
        if (newCount >= newCapacity)
            return false;
        newPoints[newCount++] = hit;
        return emit(hit);
    };

    bool fits = true;
    // A point exactly on the plane counts as inside.
    bool inside = plane.GetDistanceToPoint(points[0]) >= 0.0f;
    for (int i = 0; i < count && fits; ++i)
    {
        const Vector3f& vi = points[i];
        const Vector3f& vj = points[(i + 1) % count];
        bool nextInside = plane.GetDistanceToPoint(vj) >= 0.0f;
        // For a triangle at heights 1, 1, -1, the first edge emits its end, the second a crossing,
        // and the third a crossing and its end: four points, two of them new.
        if (inside && nextInside)
            fits = emit(vj);
        else if (inside)
            fits = emitIntersection(vi, vj);
        else if (nextInside)
            fits = emitIntersection(vi, vj) && emit(vj);
        inside = nextInside;
    }
    if (!fits)
    {
        // Takes back the crossings added by this call, leaving those of earlier faces.
        newCount = startNewCount;
        return kClipOverflow;
    }
    outCount = emitted;
    return outCount != 0 ? kClipKept : kClipEmpty;
}
} // namespace

// Empty and overflow both return false with outCount 0, so a caller cannot tell them apart here.
bool ClipPolygonByPlane(int count, const Vector3f* points, const Plane& plane, int& outCount, Vector3f* outPoints,
                        int& newCount, Vector3f* newPoints, int newCapacity)
{
    return ClipPolygon(count, points, plane, outCount, outPoints, newCount, newPoints, newCapacity) == kClipKept;
}

// bounds holds three minima followed by three maxima and is only grown before the final clamp, so
// the caller must initialise it. The polygons are all clipped before it is touched, so a false
// return leaves it unchanged.
bool CalculateClippedProjectedBounds(const Vector3f* points, int polygonCount, const int* vertexCounts, const Plane& plane,
                                     const Matrix4x4f& m, float* bounds)
{
    Vector3f clipped[kMaxClippedProjectedPoints];
    Vector3f polygon[kMaxClippedPolygonVertices];
    // Intersection points are collected apart and not used here.
    Vector3f intersections[kMaxClippedPolygonVertices];
    int clippedCount = 0;
    for (int k = 0; k < polygonCount; ++k)
    {
        int outCount = 0;
        int newCount = 0;
        int n = vertexCounts[k] > 0 ? vertexCounts[k] : 0;
        ClipResult result = ClipPolygon(n, points, plane, outCount, polygon, newCount, intersections,
                                        kMaxClippedPolygonVertices);
        // The polygons lie one after another in points, so the step is needed even when this one
        // is clipped away.
        points += n;
        if (result == kClipOverflow || outCount > kMaxClippedProjectedPoints - clippedCount)
            return false;
        for (int i = 0; i < outCount; ++i)
            clipped[clippedCount++] = polygon[i];
    }

    for (int i = 0; i < clippedCount; ++i)
    {
        Vector3f p;
        m.PerspectiveMultiplyPoint3(clipped[i], p);
        for (int axis = 0; axis < 3; ++axis)
        {
            if (p[axis] < bounds[axis])
                bounds[axis] = p[axis];
            if (p[axis] > bounds[axis + 3])
                bounds[axis + 3] = p[axis];
        }
    }
    // Only x and y are limited to [-1, 1]; the depth range stays as projected.
    for (int axis = 0; axis < 2; ++axis)
    {
        if (bounds[axis] < -1.0f)
            bounds[axis] = -1.0f;
        if (bounds[axis + 3] > 1.0f)
            bounds[axis + 3] = 1.0f;
    }
    return true;
}

namespace
{
typedef HullClipBuffers::Faces FaceBuffer;

// Space for a face of up to maxPoints points.
bool HullFacesHaveRoom(const FaceBuffer& b, int maxPoints)
{
    return b.faceCount < kMaxHullClipFaces && b.pointCount + maxPoints <= kMaxHullClipPoints;
}
// Does not check capacity itself; the clipping loop calls HullFacesHaveRoom first.
void AddHullFace(FaceBuffer& b, const Vector3f* p, int n)
{
    for (int i = 0; i < n; ++i)
        b.points[b.pointCount + i] = p[i];
    b.pointCount += n;
    b.faceSizes[b.faceCount++] = n;
}
} // namespace

// On false out is empty, whether nothing of the hull remained or space ran out. On true it holds
// the points of each remaining face, so corners shared by faces appear more than once, along with
// their exit points on the box.
bool ClipFrustumHullByBox(const Vector3f* corners, const Vector3f& direction, const MinMaxBounds& box, ClippedHullPoints& out,
                          HullClipBuffers* buffers)
{
    out.clear();
    // Quadrilaterals of the frustum corner order: near, far, bottom, top, left, right.
    static const int kFaces[6][4] = {
        {0, 1, 2, 3}, {4, 7, 6, 5}, {0, 4, 5, 1}, {3, 2, 6, 7}, {0, 3, 7, 4}, {1, 5, 6, 2},
    };
    // The normals point into the box. With m_Min.y = 2, a point at y = 5 has distance 3 and one at
    // y = 1 has distance -1.
    const Plane planes[6] = {
        Plane(0.0f, 1.0f, 0.0f, -box.m_Min.y), Plane(0.0f, -1.0f, 0.0f, box.m_Max.y),
        Plane(1.0f, 0.0f, 0.0f, -box.m_Min.x), Plane(-1.0f, 0.0f, 0.0f, box.m_Max.x),
        Plane(0.0f, 0.0f, 1.0f, -box.m_Min.z), Plane(0.0f, 0.0f, -1.0f, box.m_Max.z),
    };

    // Large buffers live on the heap (the caller's or this call's), not the stack.
    std::vector<HullClipBuffers, stl_allocator<HullClipBuffers, kMemGeometryId> > own;
    if (buffers == nullptr)
    {
        own.resize(1);
        buffers = &own[0];
    }
    FaceBuffer* current = &buffers->faces[0];
    FaceBuffer* next = &buffers->faces[1];
    current->faceCount = current->pointCount = 0;
    for (const auto& face : kFaces)
    {
        const Vector3f quad[4] = {corners[face[0]], corners[face[1]], corners[face[2]], corners[face[3]]};
        AddHullFace(*current, quad, 4);
    }

    Vector3f clipped[kMaxClippedPolygonVertices];
    Vector3f collected[kMaxClippedPolygonVertices];
    for (int p = 0; p < 6; ++p)
    {
        next->faceCount = 0;
        next->pointCount = 0;
        // The crossings of all faces with this one plane are gathered together, so the count
        // restarts per plane and not per face.
        int collectedCount = 0;
        int offset = 0;
        for (int f = 0; f < current->faceCount; ++f)
        {
            int n = current->faceSizes[f];
            int outCount = 0;
            ClipResult result = ClipPolygon(n, current->points + offset, planes[p], outCount, clipped, collectedCount,
                                            collected, kMaxClippedPolygonVertices);
            // Advancing before the result is examined keeps offset right for the next face when
            // this one is skipped.
            offset += n;
            if (result == kClipOverflow)
                return false;
            if (result == kClipEmpty)
                continue;
            if (!HullFacesHaveRoom(*next, outCount))
                return false;
            AddHullFace(*next, clipped, outCount);
        }
        if (next->faceCount == 0)
            return false;
        // The cap fills the hole left by the cut, so that later planes also cut the hull along
        // this box face. After the last plane no cut follows, and its crossings are already in the
        // clipped faces.
        if (p < 5 && collectedCount > 0)
        {
            if (!HullFacesHaveRoom(*next, collectedCount))
                return false;
            AddHullFace(*next, collected, collectedCount);
        }
        // current then holds the newest faces, also after the last plane.
        std::swap(current, next);
    }

    // Each point adds itself and at most one exit point.
    out.reserve(current->pointCount * 2);
    for (int i = 0; i < current->pointCount; ++i)
    {
        const Vector3f& v = current->points[i];
        out.push_back(v);
        Vector3f exitPoint;
        // Follows the reversed direction from the point to where it leaves the box. A point that
        // rounding put just outside may miss the box, and then only the point itself is kept.
        if (FindRayBoxExitPoint(v, -direction, box, exitPoint))
            out.push_back(exitPoint);
    }
    return true;
}

#pragma once
// The points and triangles every mesh description of the kit starts with: the CCD skeleton's
// description itself, and the base of the triangle, convex and cloth mesh descriptions.
#include "Platform/PhysX/NxFoundation.h"

// Points (x, y, z floats) and triangles (three indices each) with their strides; which index
// widths, flags and strides are valid is each description's own (see their isValid).
struct NxSimpleTriangleMesh
{
    NxU32 numVertices = 0;
    NxU32 numTriangles = 0;
    NxU32 pointStrideBytes = 0;
    NxU32 triangleStrideBytes = 0;
    const void* points = nullptr;
    const void* triangles = nullptr;
    NxU32 flags = 0;
    // As a CCD skeleton: at least one point and one triangle, strides of at least 12 bytes, 32-bit
    // indices below numVertices.
    bool isValid() const;
};

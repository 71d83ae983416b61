#pragma once
// Vertex welding: merges exactly equal vertices, compacts the vertex array in place
// and rewrites the 16-bit triangle indices to the kept vertices. The general form
// keeps skinned vertices apart whose bone influences differ.
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

// remap gets one entry per input vertex: its index after welding. Returns true when
// at least one vertex was merged. False leaves vertices, influences and indices as they
// were, with the identity remap when every vertex is unique; more than 65536 vertices,
// influences of another count or an index past the vertex array are refused the same way
// (remap then empty), since 16-bit indices could not describe the result.
bool MergeEqualVertices(dynamic_array<Vector3f>& vertices, dynamic_array<BoneInfluence>* influences,
                        dynamic_array<UInt16>& indices, dynamic_array<UInt16>& remap);
bool MergeEqualVerticesByPosition(dynamic_array<Vector3f>& vertices, dynamic_array<UInt16>& indices,
                                  dynamic_array<UInt16>& remap);

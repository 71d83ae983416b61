// The bodies of VornaEngine.OffMeshLinkData's, VornaEngine.NavMesh's and VornaEngine.OffMeshLink's
// internal calls. NavMesh queries run on the scene's mesh; without one they answer "not found".
#include "NavMeshBindings.gen.h"

#include <cstdio>
#include <limits>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/NavMesh/NavMesh.h"
#include "Runtime/NavMesh/NavMeshLayers.h"
#include "Runtime/NavMesh/NavMeshSettings.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Utilities/LogAssert.h"

// Serves the managed navigation calls by looking up the scene's mesh or the layer table on every
// query and forwarding to it, so nothing is cached between calls. Positions are tested for NaN and
// infinity before they reach a mesh query; a refused one is logged here and answered with 0. Masks
// arrive as signed ints and are recast to 32 unsigned bits for the query filter, so a mask of -1
// has every bit set. The link accessors at the end only forward to the component and convert
// between bool and byte.
void LogNonFiniteNavPosition(const char* call)
{
    char text[160];
    // A longer text is cut to 159 characters plus the terminator, so call should be a short method
    // name.
    std::snprintf(text, sizeof(text), "%s: the position is not finite (NaN or infinity)", call);
    ErrorString(text);
}

OffMeshLink* OffMeshLinkData_GetOffMeshLinkInternal(int32_t instanceID)
{
    return CheckedPPtrCast<OffMeshLink>(instanceID);
}

namespace
{
// The hit of a query without a mesh: nothing reached; the caller's mask stays.
void NavMeshBindingsMissHit(NavMeshHit& hit, const Vector3f& position, float distance)
{
    hit.position = position;
    hit.normal = Vector3f(0, 0, 0);
    hit.distance = distance;
    hit.hit = 0;
}

const float kNavMeshBindingsInfinity = std::numeric_limits<float>::infinity();
}  // namespace

mono_byte NavMesh_INTERNAL_CALL_Raycast(const Vector3f& sourcePosition, const Vector3f& targetPosition, NavMeshHit& hit,
                                        int32_t passableMask)
{
    // This test comes before the mesh lookup, so a bad position is logged even in a scene without
    // a mesh, and hit is not written on this path.
    if (!IsFiniteNavPosition(sourcePosition) || !IsFiniteNavPosition(targetPosition))
    {
        LogNonFiniteNavPosition("Raycast");
        return 0;
    }
    if (const NavMesh* mesh = GetSceneNavMesh())
        return mesh->Raycast(sourcePosition, targetPosition, NavMeshQueryFilter(uint32_t(passableMask)), hit) ? 1 : 0;
    // Without a mesh the ray counts as running its full length: from (0,0,0) to (3,0,4) the hit
    // holds position (3,0,4) and distance 5, and the call returns 0.
    NavMeshBindingsMissHit(hit, targetPosition, Magnitude(targetPosition - sourcePosition));
    return 0;
}

mono_byte NavMesh_INTERNAL_CALL_CalculatePathInternal(const Vector3f& sourcePosition, const Vector3f& targetPosition,
                                                      int32_t passableMask, MonoObject* path)
{
    NavMesh* mesh = GetSceneNavMesh();
    // The mesh is tested before the path, so without one even a null path gets 0 and no exception.
    if (mesh == nullptr)
        return 0;
    NavMeshPath* record = ScriptingNavMeshPath(path);
    // Both a null path and a destroyed one end here, since ScriptingNavMeshPath answers null for
    // either.
    if (record == nullptr)
        RaiseNullException("(null)");
    if (!IsFiniteNavPosition(sourcePosition) || !IsFiniteNavPosition(targetPosition))
    {
        LogNonFiniteNavPosition("CalculatePath");
        return 0;
    }
    // The record is filled in place; a result of 0 or less is reported as failure.
    return mesh->CalculatePolygonPath(sourcePosition, targetPosition, NavMeshQueryFilter(uint32_t(passableMask)), *record) > 0;
}

mono_byte NavMesh_INTERNAL_CALL_FindClosestEdge(const Vector3f& sourcePosition, NavMeshHit& hit, int32_t passableMask)
{
    const NavMesh* mesh = GetSceneNavMesh();
    if (mesh != nullptr && IsFiniteNavPosition(sourcePosition))
        return mesh->FindClosestEdge(sourcePosition, NavMeshQueryFilter(uint32_t(passableMask)), hit) ? 1 : 0;
    // With a mesh present, only a refused position gets this far, so the log is skipped when the
    // mesh is what is missing.
    if (mesh != nullptr)
        LogNonFiniteNavPosition("FindClosestEdge");
    // An infinite distance compares greater than any finite one, so a miss cannot pass for a near
    // edge.
    const float inf = kNavMeshBindingsInfinity;
    NavMeshBindingsMissHit(hit, Vector3f(inf, inf, inf), inf);
    return 0;
}

mono_byte NavMesh_INTERNAL_CALL_SamplePosition(const Vector3f& sourcePosition, NavMeshHit& hit, float maxDistance,
                                               int32_t allowedMask)
{
    const NavMesh* mesh = GetSceneNavMesh();
    // Only the position is tested; maxDistance reaches the mesh as given.
    if (mesh != nullptr && IsFiniteNavPosition(sourcePosition))
        return mesh->SamplePosition(sourcePosition, NavMeshQueryFilter(uint32_t(allowedMask)), maxDistance, hit) ? 1 : 0;
    if (mesh != nullptr)
        LogNonFiniteNavPosition("SamplePosition");
    const float inf = kNavMeshBindingsInfinity;
    NavMeshBindingsMissHit(hit, Vector3f(inf, inf, inf), inf);
    return 0;
}

void NavMesh_SetLayerCost(int32_t layer, float cost)
{
    // A negative layer turns into a large unsigned index, -1 into 4294967295, and no range is
    // checked here.
    if (NavMeshLayers* layers = GetNavMeshLayersPtr())
        layers->SetLayerCost(unsigned(layer), cost);
}

float NavMesh_GetLayerCost(int32_t layer)
{
    const NavMeshLayers* layers = GetNavMeshLayersPtr();
    // Without the layer table the cost reads 0, which a caller cannot tell from a stored cost of
    // 0.
    return layers != nullptr ? layers->GetLayerCost(unsigned(layer)) : 0.0f;
}

int32_t NavMesh_GetNavMeshLayerFromName(ICallString layerName)
{
    const NavMeshLayers* layers = GetNavMeshLayersPtr();
    return layers != nullptr ? layers->GetNavMeshLayerFromName(layerName.AsUTF8()) : -1;
}

void NavMesh_AddOffMeshLinks(void) {}

void NavMesh_RestoreNavMesh(void) {}

void NavMesh_Triangulate(MonoArray*& vertices, MonoArray*& indices)
{
    dynamic_array<Vector3f> positions(kMemDynamicArray);
    dynamic_array<int> triangleIndices(kMemDynamicArray);
    // Without a mesh both lists stay empty, and the caller receives empty arrays for them.
    if (const NavMesh* mesh = GetSceneNavMesh())
        mesh->Triangulate(positions, triangleIndices);
    vertices = NavVector3Array(positions.data(), positions.size());
    MonoArray* ints = NewScriptingArrayForFill(mono_get_int32_class(), triangleIndices.size(), sizeof(int));
    // The copy is skipped for an empty list, whose data pointer may be null.
    if (ints != nullptr && !triangleIndices.empty())
        std::memcpy(GetScriptingArrayData<int>(ints), triangleIndices.data(), triangleIndices.size() * sizeof(int));
    indices = ints;
}

mono_byte OffMeshLink_get_activated(OffMeshLink& self) { return self.GetActivated() ? 1 : 0; }
void OffMeshLink_set_activated(OffMeshLink& self, mono_byte value) { self.SetActivated(value != 0); }
mono_byte OffMeshLink_get_occupied(OffMeshLink& self) { return self.GetOccupied() ? 1 : 0; }
float OffMeshLink_get_costOverride(OffMeshLink& self) { return self.GetCostOverride(); }
void OffMeshLink_set_costOverride(OffMeshLink& self, float value) { self.SetCostOverride(value); }

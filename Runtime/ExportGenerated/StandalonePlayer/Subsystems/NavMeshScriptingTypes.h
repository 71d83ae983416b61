#pragma once
// What the navigation bindings share: the native path record behind a managed NavMeshPath (its
// first field), the refusal of positions that are not finite, and managed arrays of corners.
#include <cmath>
#include <cstring>
#include "Runtime/NavMesh/NavMeshAgent.h"
#include "Runtime/NavMesh/NavMeshPath.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingArrays.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"

// The record of a managed NavMeshPath; null for a null path or a destroyed one.
inline NavMeshPath* ScriptingNavMeshPath(MonoObject* path)
{
    return path != nullptr ? static_cast<NavMeshPath*>(ScriptingObjectNativePtr(path)) : nullptr;
}

inline bool IsFiniteNavPosition(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Logs that the call refuses a position that is not finite.
void LogNonFiniteNavPosition(const char* call);

// A new managed array of the vectors (empty for a count of 0).
inline MonoArray* NavVector3Array(const Vector3f* data, size_t count)
{
    MonoArray* array = NewScriptingArrayForFill(GetCommonScriptingClasses().vector3, count, sizeof(Vector3f));
    if (array != nullptr && count != 0)
        std::memcpy(GetScriptingArrayData<Vector3f>(array), data, count * sizeof(Vector3f));
    return array;
}

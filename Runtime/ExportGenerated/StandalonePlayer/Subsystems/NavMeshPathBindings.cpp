// The bodies of VornaEngine.NavMeshPath's internal calls: the managed path owns one native path
// record through its first field.
#include "NavMeshPathBindings.gen.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/NavMesh/NavMesh.h"
#include "Runtime/NavMesh/NavMeshSettings.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingBindingGuard.h"
#include "Runtime/Threads/Thread.h"

namespace
{
// The record of an instance call; a destroyed path (field 0) raises NullReferenceException.
NavMeshPath& NavMeshPathRecordOrThrow(MonoObject* self)
{
    NavMeshPath* record = ScriptingNavMeshPath(self);
    if (record == nullptr)
        RaiseNullExceptionObject(self);
    return *record;
}

enum { kNavMeshPathStackCornerBytes = 2000 };
}  // namespace

void NavMeshPath_ctor(MonoObject* self)
{
    // Constructors run unchecked in the generated entry; a path is made on the main thread only.
    static const char kOffMainThread[] =
        ".ctor  can only be called from the main thread.\nConstructors and field initializers will be executed from "
        "the loading thread when loading a scene.\nDon't use this function in the constructor or field initializers, "
        "instead move initialization code to the Awake or Start function.";
    if (!Thread::CurrentThreadIsMainThread())
        RaiseOffMainThread(kOffMainThread, __FILE__, __LINE__);
    void*& field = ScriptingObjectNativePtr(self);
    // The managed class's second field starts null and stays the managed side's.
    *reinterpret_cast<void**>(reinterpret_cast<char*>(&field) + sizeof(void*)) = nullptr;
    field = VORNA_NEW(NavMeshPath, kMemNavigation)();
}

void NavMeshPath_DestroyNavMeshPath(MonoObject* self)
{
    // Any thread (the finalizer's too): the field is cleared before the record goes, so a second
    // destroy frees nothing and later calls see a destroyed path.
    void*& field = ScriptingObjectNativePtr(self);
    NavMeshPath* record = static_cast<NavMeshPath*>(__atomic_exchange_n(&field, nullptr, __ATOMIC_ACQ_REL));
    VORNA_DELETE(record, kMemNavigation);
}

MonoArray* NavMeshPath_CalculateCornersInternal(MonoObject* self)
{
    const NavMeshPath& record = NavMeshPathRecordOrThrow(self);
    const NavMesh* mesh = GetSceneNavMesh();
    const int polygons = record.m_PolygonCount < 0 ? 0
                         : record.m_PolygonCount > NavMeshPath::kMaxPolygons ? int(NavMeshPath::kMaxPolygons)
                                                                             : record.m_PolygonCount;
    if (mesh == nullptr || polygons == 0)
        return NavVector3Array(nullptr, 0);
    const int capacity = polygons + 2;
    const size_t bytes = size_t(capacity) * sizeof(Vector3f) + 3;
    Vector3f stackCorners[kNavMeshPathStackCornerBytes / sizeof(Vector3f)];
    Vector3f* corners = bytes < kNavMeshPathStackCornerBytes
                            ? stackCorners
                            : static_cast<Vector3f*>(VORNA_MALLOC_ALIGNED(kMemNavigation, size_t(capacity) * sizeof(Vector3f), 4));
    const int count = mesh->CalculateCorners(record, corners, capacity);
    MonoArray* result = NavVector3Array(corners, size_t(count > 0 ? count : 0));
    if (corners != stackCorners)
        VORNA_FREE(kMemNavigation, corners);
    return result;
}

void NavMeshPath_ClearCornersInternal(MonoObject* self)
{
    NavMeshPathRecordOrThrow(self).m_PolygonCount = 0;
}

int32_t NavMeshPath_get_status(MonoObject* self)
{
    return NavMeshPathRecordOrThrow(self).m_Status;
}

// The bodies of VornaEngine.GeometryUtility's internal calls: frustum planes from a matrix and
// the test of a box against any number of planes.
#include "GraphicsBindings.gen.h"

#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"

// Six planes: left, right, bottom, top, near, far, each normalised.
void GeometryUtility_INTERNAL_CALL_Internal_ExtractPlanes(MonoArray* planes, const Matrix4x4f& worldToProjectionMatrix)
{
    if (planes == nullptr || GetScriptingArrayLength(planes) < 6)
        RaiseArgumentException("Planes array must be of length 6.");
    ExtractProjectionPlanes(worldToProjectionMatrix, GetScriptingArrayData<Plane>(planes));
}

// Every plane is tested in turn, however many there are; none leaves the box inside.
mono_byte GeometryUtility_INTERNAL_CALL_TestPlanesAABB(MonoArray* planes, const AABB& bounds)
{
    const size_t count = planes != nullptr ? GetScriptingArrayLength(planes) : 0;
    const Plane* data = count != 0 ? GetScriptingArrayData<Plane>(planes) : nullptr;
    for (size_t i = 0; i < count; ++i)
        if (!IntersectAABBPlaneBounds(bounds, data + i, 1))
            return false;
    return true;
}

// The bodies of VornaEngine.SkinnedMeshRenderer's internal calls: bones, root bone, quality, the
// skinned mesh, off-screen updating, local bounds and baking the current pose into a mesh.
#include "GraphicsBindings.gen.h"

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Scripting/ScriptingArrays.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

// A bone that no longer is a Transform reads as null.
MonoArray* SkinnedMeshRenderer_get_bones(SkinnedMeshRenderer& self)
{
    dynamic_array<int> ids;
    for (const PPtr<Transform>& bone : self.GetBones())
        ids.push_back(CheckedPPtrCast<Transform>(bone) != nullptr ? bone.GetInstanceID() : 0);
    return PPtrArrayToScriptingObjectArray(ids, CLASS_Transform);
}

// Each element is resolved as a Transform (none for null or another class); a null array gives
// no bones.
void SkinnedMeshRenderer_set_bones(SkinnedMeshRenderer& self, MonoArray* value)
{
    const size_t count = value != nullptr ? GetScriptingArrayLength(value) : 0;
    MonoObject** elements = count != 0 ? GetScriptingArrayData<MonoObject*>(value) : nullptr;
    dynamic_array<int> ids;
    ids.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        Transform* bone = ScriptingObjectToObject<Transform>(elements[i]);
        ids.push_back(bone != nullptr ? bone->GetInstanceID() : 0);
    }
    self.SetBones(ids.data(), ids.size());
}

Transform* SkinnedMeshRenderer_get_rootBone(SkinnedMeshRenderer& self) { return CheckedPPtrCast<Transform>(self.GetRootBone()); }
void SkinnedMeshRenderer_set_rootBone(SkinnedMeshRenderer& self, Transform* value) { self.SetRootBone(PPtr<Transform>(value)); }

int32_t SkinnedMeshRenderer_get_quality(SkinnedMeshRenderer& self) { return self.GetQuality(); }
void SkinnedMeshRenderer_set_quality(SkinnedMeshRenderer& self, int32_t value) { self.SetQuality(value); }

Mesh* SkinnedMeshRenderer_get_sharedMesh(SkinnedMeshRenderer& self) { return CheckedPPtrCast<Mesh>(self.GetMesh()); }
void SkinnedMeshRenderer_set_sharedMesh(SkinnedMeshRenderer& self, Mesh* value) { self.SetMesh(PPtr<Mesh>(value)); }

mono_byte SkinnedMeshRenderer_get_updateWhenOffscreen(SkinnedMeshRenderer& self) { return self.GetUpdateWhenOffscreen(); }
void SkinnedMeshRenderer_set_updateWhenOffscreen(SkinnedMeshRenderer& self, mono_byte value)
{
    self.SetUpdateWhenOffscreen(value != 0);
}

void SkinnedMeshRenderer_INTERNAL_get_localBounds(SkinnedMeshRenderer& self, AABB& value) { value = self.GetLocalAABB(); }
void SkinnedMeshRenderer_INTERNAL_set_localBounds(SkinnedMeshRenderer& self, const AABB& value) { self.SetLocalAABB(value); }

// The target is checked before the renderer is resolved.
void SkinnedMeshRenderer_BakeMesh(MonoObject* self, Mesh* mesh)
{
    if (mesh == nullptr)
        RaiseNullExceptionObject(nullptr);
    GetNativeObjectOrThrow<SkinnedMeshRenderer>(self).BakeMesh(*mesh);
}

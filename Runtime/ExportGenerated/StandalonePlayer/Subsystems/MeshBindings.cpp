// The bodies of VornaEngine.Mesh's, VornaEngine.MeshFilter's and VornaEngine.CombineInstance's
// internal calls: creation, the vertex channels and index data behind the readable gate, bounds,
// sub-meshes, strips, the skin, combining, and the filter's shared and own meshes.
#include "GraphicsBindings.gen.h"

#include <cstring>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Filters/Mesh/MeshCombiner.h"
#include "Runtime/Filters/Mesh/TriangleStripBuilder.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingArrays.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// The readable gate: false, with the member's message naming the mesh, when scripts may not
// touch the mesh's data.
bool Readable(const Mesh& mesh, const char* message)
{
    if (mesh.GetIsReadable())
        return true;
    ErrorString(Format(message, mesh.GetName()).c_str());
    return false;
}

MonoArray* EmptyArray(MonoClass* elementClass) { return mono_array_new(mono_domain_get(), elementClass, 0); }

size_t ArrayCount(MonoArray* array) { return array != nullptr ? GetScriptingArrayLength(array) : 0; }
template<class T> const T* ArrayData(MonoArray* array)
{
    return array != nullptr && GetScriptingArrayLength(array) != 0 ? GetScriptingArrayData<T>(array) : nullptr;
}
// More elements than a mesh can count are counted as the largest count, which every setter refuses.
UInt32 ArrayCount32(MonoArray* array)
{
    const size_t count = ArrayCount(array);
    return count > 0xFFFFFFFFu ? 0xFFFFFFFFu : UInt32(count);
}

// One managed vector per vertex of a channel, copied element by element over its stream's stride.
template<class T>
MonoArray* ChannelArray(const Mesh& mesh, int channel, MonoClass* elementClass, const char* message)
{
    if (!Readable(mesh, message))
        return EmptyArray(elementClass);
    const VertexData& data = mesh.GetVertexData();
    if (!data.HasChannel(channel))
        return EmptyArray(elementClass);
    return CreateScriptingArrayStride<T>(data.GetChannelDataPtr(channel), mesh.GetVertexCount(), elementClass,
                                         data.GetChannelStride(channel));
}

// A new array of count elements of elementClass copied as one block from data.
template<class T>
MonoArray* BlockArray(const T* data, size_t count, MonoClass* elementClass)
{
    MonoArray* array = NewScriptingArrayForFill(elementClass, count, sizeof(T));
    if (array != nullptr && count != 0)
        std::memcpy(GetScriptingArrayData<T>(array), data, count * sizeof(T));
    return array;
}

MonoArray* IndexArray(const Mesh::TemporaryIndexContainer& indices)
{
    return BlockArray(indices.data(), indices.size(), mono_get_int32_class());
}

const char kVertices[] = "Not allowed to access vertices on mesh '%s'";
const char kNormals[] = "Not allowed to access normals on mesh '%s'";
const char kTangents[] = "Not allowed to access tangents on mesh '%s'";
const char kUv[] = "Not allowed to access uv on mesh '%s'";
const char kUv2[] = "Not allowed to access uv2 on mesh '%s'";
const char kColors[] = "Not allowed to access colors on mesh '%s'";
const char kTriangles[] = "Not allowed to access triangles on mesh '%s'";
}

// ---- creation and state

void Mesh_Internal_Create(MonoObject* mono)
{
    Mesh* mesh = static_cast<Mesh*>(Mesh::PRODUCE(MemLabelId(kMemBaseObjectId), kCreateObjectDefault));
    Object::AllocateAndAssignInstanceID(mesh);
    mesh->Reset();
    if (mono != nullptr)
        ConnectScriptingWrapper(mono, mesh);
    mesh->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

void Mesh_Clear(Mesh& self, mono_byte keepVertexLayout) { self.Clear(keepVertexLayout != 0); }
mono_byte Mesh_get_isReadable(Mesh& self) { return self.GetIsReadable(); }
mono_byte Mesh_get_canAccess(Mesh& self) { return self.GetIsReadable(); }

// ---- vertex channels

MonoArray* Mesh_get_vertices(Mesh& self)
{
    return ChannelArray<Vector3f>(self, kShaderChannelVertex, GetCommonScriptingClasses().vector3, kVertices);
}
void Mesh_set_vertices(Mesh& self, MonoArray* value)
{
    if (Readable(self, kVertices))
        self.SetVertices(ArrayData<Vector3f>(value), ArrayCount32(value));
}
MonoArray* Mesh_get_normals(Mesh& self)
{
    return ChannelArray<Vector3f>(self, kShaderChannelNormal, GetCommonScriptingClasses().vector3, kNormals);
}
void Mesh_set_normals(Mesh& self, MonoArray* value)
{
    if (Readable(self, kNormals))
        self.SetNormals(ArrayData<Vector3f>(value), ArrayCount32(value));
}
MonoArray* Mesh_get_tangents(Mesh& self)
{
    return ChannelArray<Vector4f>(self, kShaderChannelTangent, GetCommonScriptingClasses().vector4, kTangents);
}
void Mesh_set_tangents(Mesh& self, MonoArray* value)
{
    if (Readable(self, kTangents))
        self.SetTangents(ArrayData<Vector4f>(value), ArrayCount32(value));
}
MonoArray* Mesh_get_uv(Mesh& self)
{
    return ChannelArray<Vector2f>(self, kShaderChannelTexCoord0, GetCommonScriptingClasses().vector2, kUv);
}
void Mesh_set_uv(Mesh& self, MonoArray* value)
{
    if (Readable(self, kUv))
        self.SetUv(0, ArrayData<Vector2f>(value), ArrayCount32(value));
}
MonoArray* Mesh_get_uv2(Mesh& self)
{
    return ChannelArray<Vector2f>(self, kShaderChannelTexCoord1, GetCommonScriptingClasses().vector2, kUv2);
}
void Mesh_set_uv2(Mesh& self, MonoArray* value)
{
    if (Readable(self, kUv2))
        self.SetUv(1, ArrayData<Vector2f>(value), ArrayCount32(value));
}

namespace
{
// Colours as floats (byte / 255) or bytes, the stored red-blue swap undone by the mesh.
template<class T>
MonoArray* ColorArray(const Mesh& mesh, MonoClass* elementClass)
{
    if (!Readable(mesh, kColors) || !mesh.GetVertexData().HasChannel(kShaderChannelColor))
        return EmptyArray(elementClass);
    MonoArray* array = mono_array_new(mono_domain_get(), elementClass, mesh.GetVertexCount());
    if (array != nullptr)
        mesh.GetColors(GetScriptingArrayData<T>(array));
    return array;
}
}

MonoArray* Mesh_get_colors(Mesh& self) { return ColorArray<ColorRGBAf>(self, GetCommonScriptingClasses().color); }
void Mesh_set_colors(Mesh& self, MonoArray* value)
{
    if (Readable(self, kColors))
        self.SetColors(ArrayData<ColorRGBAf>(value), ArrayCount32(value));
}
MonoArray* Mesh_get_colors32(Mesh& self) { return ColorArray<PackedColor32>(self, GetCommonScriptingClasses().color32); }
void Mesh_set_colors32(Mesh& self, MonoArray* value)
{
    if (Readable(self, kColors))
        self.SetColors(ArrayData<PackedColor32>(value), ArrayCount32(value));
}

// ---- bounds and normals

void Mesh_INTERNAL_get_bounds(Mesh& self, AABB& value) { value = self.GetBounds(); }
void Mesh_INTERNAL_set_bounds(Mesh& self, const AABB& value) { self.SetBounds(value); }
int32_t Mesh_get_vertexCount(Mesh& self) { return int32_t(self.GetVertexCount()); }
void Mesh_RecalculateBounds(Mesh& self)
{
    if (Readable(self, "Not allowed to call RecalculateBounds() on mesh '%s'"))
        self.RecalculateBounds();
}
void Mesh_RecalculateNormals(Mesh& self)
{
    if (Readable(self, "Not allowed to call RecalculateNormals() on mesh '%s'"))
        self.RecalculateNormals();
}
void Mesh_MarkDynamic(Mesh& self)
{
    if (self.GetIsReadable())
        self.MarkDynamic();
}
// Kept for scripts that call it: meshes are laid out when they are uploaded.
void Mesh_Optimize(MonoObject*) {}

// ---- indices and sub-meshes

MonoArray* Mesh_get_triangles(Mesh& self)
{
    Mesh::TemporaryIndexContainer indices;
    if (Readable(self, kTriangles))
        self.GetTriangles(indices);
    return IndexArray(indices);
}
void Mesh_set_triangles(Mesh& self, MonoArray* value)
{
    if (!Readable(self, kTriangles))
        return;
    self.SetSubMeshCount(1);
    self.SetIndices(ArrayData<UInt32>(value), ArrayCount32(value), 0, kTopologyTriangles);
}
MonoArray* Mesh_GetTriangles(Mesh& self, int32_t submesh)
{
    Mesh::TemporaryIndexContainer indices;
    if (Readable(self, "Not allowed to call GetTriangles() on mesh '%s'"))
        self.GetTriangles(indices, UInt32(submesh));
    return IndexArray(indices);
}
void Mesh_SetTriangles(Mesh& self, MonoArray* triangles, int32_t submesh)
{
    if (Readable(self, "Not allowed to call SetTriangles() on mesh '%s'"))
        self.SetIndices(ArrayData<UInt32>(triangles), ArrayCount32(triangles), UInt32(submesh), kTopologyTriangles);
}
MonoArray* Mesh_GetIndices(Mesh& self, int32_t submesh)
{
    Mesh::TemporaryIndexContainer indices;
    if (Readable(self, "Not allowed to call GetIndices() on mesh '%s'"))
        self.GetIndices(indices, UInt32(submesh));
    return IndexArray(indices);
}
void Mesh_SetIndices(Mesh& self, MonoArray* indices, int32_t topology, int32_t submesh)
{
    if (Readable(self, "Not allowed to call SetIndices() on mesh '%s'"))
        self.SetIndices(ArrayData<UInt32>(indices), ArrayCount32(indices), UInt32(submesh), topology);
}
// Negative sub-meshes compare as large unsigned values and fail too.
int32_t Mesh_GetTopology(Mesh& self, int32_t submesh)
{
    if (UInt32(submesh) >= self.GetSubMeshCount())
    {
        ErrorString("Failed getting topology. Submesh index is out of bounds.");
        return kTopologyTriangles;
    }
    return self.GetSubMesh(UInt32(submesh)).topology;
}
int32_t Mesh_get_subMeshCount(Mesh& self) { return int32_t(self.GetSubMeshCount()); }
// A negative count is refused before the mesh is looked at.
void Mesh_set_subMeshCount(MonoObject* self, int32_t value)
{
    if (value < 0)
    {
        ErrorString("subMeshCount can't be set to negative value");
        return;
    }
    GetNativeObjectOrThrow<Mesh>(self).SetSubMeshCount(UInt32(value));
}

// Triangle i of the strip is (s[i], s[i+1], s[i+2]), its first two swapped when i is odd; faces
// with two equal corners are dropped.
void Mesh_SetTriangleStrip(Mesh& self, MonoArray* triangles, int32_t submesh)
{
    const size_t count = ArrayCount(triangles);
    const UInt32* strip = ArrayData<UInt32>(triangles);
    Mesh::TemporaryIndexContainer list;
    for (size_t i = 0; i + 2 < count; ++i)
    {
        const UInt32 a = strip[i], b = strip[i + 1], c = strip[i + 2];
        if (a == b || b == c || a == c)
            continue;
        if (i & 1)
        {
            list.push_back(b);
            list.push_back(a);
        }
        else
        {
            list.push_back(a);
            list.push_back(b);
        }
        list.push_back(c);
    }
    self.SetIndices(list.empty() ? nullptr : list.data(), UInt32(list.size()), UInt32(submesh), kTopologyTriangles);
}

// The sub-mesh as one strip; empty when it needs several, has no face or the builder fails.
MonoArray* Mesh_GetTriangleStrip(Mesh& self, int32_t submesh)
{
    Mesh::TemporaryIndexContainer triangles, strip;
    self.GetTriangles(triangles, UInt32(submesh));
    if (!triangles.empty())
        BuildTriangleStrip(triangles.data(), UInt32(triangles.size()), strip);
    return IndexArray(strip);
}

// ---- skin

MonoArray* Mesh_get_boneWeights(Mesh& self)
{
    const Mesh::BoneInfluenceContainer& skin = self.GetSkin();
    return BlockArray(skin.data(), skin.size(), GetCommonScriptingClasses().boneWeight);
}
void Mesh_set_boneWeights(Mesh& self, MonoArray* value)
{
    self.SetBoneWeights(ArrayData<BoneInfluence>(value), ArrayCount32(value));
}
MonoArray* Mesh_get_bindposes(Mesh& self)
{
    const Mesh::MatrixContainer& poses = self.GetBindposes();
    return BlockArray(poses.data(), poses.size(), GetCommonScriptingClasses().matrix4x4);
}
void Mesh_set_bindposes(Mesh& self, MonoArray* value)
{
    self.SetBindposes(ArrayData<Matrix4x4f>(value), ArrayCount32(value));
}

// ---- combining

namespace
{
// The entry's mesh: its ID resolved with the Mesh class test (another class counts as none).
Mesh* CombinedSource(int instanceID)
{
    return instanceID != 0 ? CheckedPPtrCast<Mesh>(PPtr<Mesh>(instanceID)) : nullptr;
}
}

// The records are built before self is resolved; the exception for a missing target is raised
// once they are gone.
void Mesh_CombineMeshes(MonoObject* self, MonoArray* combine, mono_byte mergeSubMeshes, mono_byte useMatrices)
{
    Mesh* target = nullptr;
    {
        CombineInstances instances(ArrayCount(combine));
        const ScriptingCombineInstance* entries = ArrayData<ScriptingCombineInstance>(combine);
        for (size_t i = 0; i < instances.size(); ++i)
        {
            instances[i].transform = entries[i].transform;
            instances[i].subMeshIndex = entries[i].subMeshIndex;
            instances[i].mesh = CombinedSource(entries[i].meshInstanceID);
        }
        target = ScriptingObjectToObject<Mesh>(self);
        if (target != nullptr)
            CombineMeshes(instances, *target, mergeSubMeshes != 0, useMatrices != 0);
    }
    if (target == nullptr)
        RaiseNullExceptionObject(self);
}

Mesh* CombineInstance_InternalGetMesh(int32_t instanceID) { return CombinedSource(instanceID); }

// ---- mesh filter

// The filter's own copy, made once (named "<shared> Instance", or after the game object).
Mesh* MeshFilter_get_mesh(MeshFilter& self) { return self.GetInstantiatedMesh(); }
void MeshFilter_set_mesh(MeshFilter& self, Mesh* value) { self.SetInstantiatedMesh(value); }
Mesh* MeshFilter_get_sharedMesh(MeshFilter& self) { return CheckedPPtrCast<Mesh>(self.GetSharedMesh()); }
// A null mesh, or an object of another class, stores none.
void MeshFilter_set_sharedMesh(MeshFilter& self, Mesh* value) { self.SetSharedMesh(PPtr<Mesh>(value)); }

#pragma once
// Collision shapes of an actor: box, sphere, capsule and meshes (the wheel is in
// NxWheelShape.h). A shape carries its
// collision group (0..31), flags, material index and the engine's user data; its
// pose is relative to the actor. Queries on one shape (bounds, ray, overlap) are
// safe for concurrent readers between steps.
#include "Platform/PhysX/KitContext.h"

#include <mutex>

class NxActor;
class NxShape;
class NxBoxShape;
class NxSphereShape;
class NxCapsuleShape;
class NxCCDSkeleton;
class NxTriangleMesh;
class NxConvexMesh;
class NxTriangleMeshShape;
class NxConvexShape;
class NxWheelShape;
class NxHeightFieldShape;
class KitTriangleTree;

// The triangles a mesh shape collides with, in the mesh's local space: points and three
// indices per triangle (face index = triangle order); flip reverses the faces' normals.
// Triangle meshes carry their tree over the triangles; hulls and height fields carry none.
struct KitMeshGeometry
{
    const KitVector<NxVec3>* points = nullptr;
    const KitVector<NxU32>* triangles = nullptr;
    bool flip = false;
    const KitTriangleTree* tree = nullptr;
};

// Kit-internal: the point of the triangle nearest to p.
NxVec3 KitClosestOnTriangle(const NxVec3& p, const NxVec3& a, const NxVec3& b, const NxVec3& c);

enum NxMeshShapeFlag
{
    NX_MESH_SMOOTH_SPHERE_COLLISIONS = 1 << 0,
    NX_MESH_DOUBLE_SIDED = 1 << 1
};

enum NxShapeType
{
    NX_SHAPE_PLANE = 0,
    NX_SHAPE_SPHERE = 1,
    NX_SHAPE_BOX = 2,
    NX_SHAPE_CAPSULE = 3,
    NX_SHAPE_WHEEL = 4,
    NX_SHAPE_CONVEX = 5,
    NX_SHAPE_MESH = 6,
    NX_SHAPE_HEIGHTFIELD = 7
};

enum NxShapeFlag
{
    NX_TRIGGER_ON_ENTER = 1 << 0,
    NX_TRIGGER_ON_LEAVE = 1 << 1,
    NX_TRIGGER_ON_STAY = 1 << 2,
    NX_TRIGGER_ENABLE = NX_TRIGGER_ON_ENTER | NX_TRIGGER_ON_LEAVE | NX_TRIGGER_ON_STAY,
    NX_SF_VISUALIZATION = 1 << 3,
    NX_SF_DISABLE_COLLISION = 1 << 4,
    NX_SF_FEATURE_INDICES = 1 << 5,
    NX_SF_DISABLE_RAYCASTING = 1 << 6,
    NX_SF_POINT_CONTACT_FORCE = 1 << 7,
    NX_SF_DISABLE_RESPONSE = 1 << 12,
    NX_SF_DYNAMIC_DYNAMIC_CCD = 1 << 13,
    NX_SF_DISABLE_SCENE_QUERIES = 1 << 14,
    NX_SF_CLOTH_TWOWAY = 1 << 17,
    NX_SF_SOFTBODY_TWOWAY = 1 << 20
};

enum NxRaycastBit
{
    NX_RAYCAST_SHAPE = 1 << 0,
    NX_RAYCAST_IMPACT = 1 << 1,
    NX_RAYCAST_NORMAL = 1 << 2,
    NX_RAYCAST_FACE_INDEX = 1 << 3,
    NX_RAYCAST_DISTANCE = 1 << 4,
    NX_RAYCAST_UV = 1 << 5,
    NX_RAYCAST_FACE_NORMAL = 1 << 6,
    NX_RAYCAST_MATERIAL = 1 << 7
};

struct NxRaycastHit
{
    NxShape* shape = nullptr;
    NxVec3 worldImpact;
    NxVec3 worldNormal;
    NxU32 faceID = 0;
    NxU32 internalFaceID = 0;
    NxReal distance = 0.0f;
    NxReal u = 0.0f, v = 0.0f;
    NxMaterialIndex materialIndex = 0;
    NxU32 flags = 0;  // NxRaycastBit: which fields are valid
};

// What a linear sweep looks for and reports (NX_SF_STATICS | NX_SF_DYNAMICS: every shape).
enum NxSweepFlags
{
    NX_SF_STATICS = 1 << 0,
    NX_SF_DYNAMICS = 1 << 1,
    NX_SF_ASYNC = 1 << 2,     // accepted; the sweep always completes at once
    NX_SF_ALL_HITS = 1 << 3   // every shape met, nearest first; otherwise only the nearest
};

struct NxSweepQueryHit
{
    NxReal t = 0.0f;                 // fraction of the motion at the first touch (0: met at the start)
    NxShape* hitShape = nullptr;
    NxShape* sweepShape = nullptr;   // the actor's shape that met it (null for a capsule sweep)
    void* userData = nullptr;        // as the caller passed it
    NxU32 internalFaceID = 0;
    NxU32 faceID = 0;
    NxVec3 point;                    // the touching point on hitShape
    NxVec3 normal;                   // hitShape's surface normal there (against the motion at t 0)
};

// The part common to every shape descriptor; make one of the three below.
struct NxShapeDesc
{
    NxShapeType type;
    NxMat34 localPose;
    NxU32 shapeFlags = NX_SF_VISUALIZATION;
    NxCollisionGroup group = 0;
    NxMaterialIndex materialIndex = 0;
    NxReal density = 1.0f;
    NxReal mass = -1.0f;       // above 0: this mass instead of density x volume
    NxReal skinWidth = -1.0f;  // below 0: the SDK's skin width
    NxCCDSkeleton* ccdSkeleton = nullptr;  // kept with the shape; the SDK owns it
    void* userData = nullptr;
    const char* name = nullptr;

    // Finite pose, group below 32, finite positive sizes, finite density or mass.
    bool isValid() const;

protected:
    explicit NxShapeDesc(NxShapeType t) : type(t) {}
};

struct NxBoxShapeDesc : NxShapeDesc
{
    NxVec3 dimensions;  // half extents
    NxBoxShapeDesc() : NxShapeDesc(NX_SHAPE_BOX) {}
};

struct NxSphereShapeDesc : NxShapeDesc
{
    NxReal radius = 1.0f;
    NxSphereShapeDesc() : NxShapeDesc(NX_SHAPE_SPHERE) {}
};

enum NxCapsuleShapeFlag
{
    NX_SWEPT_SHAPE = 1 << 0  // a ray-like capsule; kept and read back, it collides as a capsule
};

// A capsule along its local y axis: height is the distance between the two cap centres.
struct NxCapsuleShapeDesc : NxShapeDesc
{
    NxReal radius = 1.0f;
    NxReal height = 1.0f;
    NxU32 flags = 0;  // NxCapsuleShapeFlag
    NxCapsuleShapeDesc() : NxShapeDesc(NX_SHAPE_CAPSULE) {}
};

// A triangle mesh (static actors) or a convex mesh; the SDK's mesh must outlive the shape.
struct NxTriangleMeshShapeDesc : NxShapeDesc
{
    NxTriangleMesh* meshData = nullptr;
    NxU32 meshFlags = 0;  // NxMeshShapeFlag
    NxTriangleMeshShapeDesc() : NxShapeDesc(NX_SHAPE_MESH) {}
};

struct NxConvexShapeDesc : NxShapeDesc
{
    NxConvexMesh* meshData = nullptr;
    NxU32 meshFlags = 0;
    NxConvexShapeDesc() : NxShapeDesc(NX_SHAPE_CONVEX) {}
};

class NxShape
{
public:
    NxActor& getActor() const { return *m_Actor; }
    NxShapeType getType() const { return m_Type; }
    NxBoxShape* isBox();
    NxSphereShape* isSphere();
    NxCapsuleShape* isCapsule();
    NxTriangleMeshShape* isTriangleMesh();
    NxConvexShape* isConvexMesh();
    NxWheelShape* isWheel();
    NxHeightFieldShape* isHeightField();

    void setGroup(NxCollisionGroup group);
    NxCollisionGroup getGroup() const;
    void setFlag(NxShapeFlag flag, bool value);
    NxU32 getFlag(NxShapeFlag flag) const;
    NxU32 getFlags() const;
    void setMaterial(NxMaterialIndex index);
    NxMaterialIndex getMaterial() const;
    void setLocalPose(const NxMat34& pose);
    NxMat34 getLocalPose() const;
    NxMat34 getGlobalPose() const;
    void setSkinWidth(NxReal width);
    NxReal getSkinWidth() const;
    const char* getName() const { return m_Name; }
    void setName(const char* name) { m_Name = name; }
    void setCCDSkeleton(NxCCDSkeleton* skeleton);
    NxCCDSkeleton* getCCDSkeleton() const;

    // World box around the shape at its current pose.
    void getWorldBounds(NxBounds3& bounds) const;
    // The nearest hit along the ray within maxDist; false when none. A ray that
    // starts inside the shape hits at distance 0 with the reversed ray direction.
    bool raycast(const NxRay& worldRay, NxReal maxDist, NxU32 hintFlags, NxRaycastHit& hit, bool firstHit) const;
    // Exact overlap of a world sphere with the shape's volume.
    bool checkOverlapSphere(const NxSphere& worldSphere) const;
    bool checkOverlapAABB(const NxBounds3& worldBounds) const;

    void* userData = nullptr;

    // Kit-internal: the same without the live check, for the scene's queries and back ends.
    NxShape(NxActor* actor, const NxShapeDesc& desc);
    NxU32 FlagsInternal() const { return m_Flags; }
    NxCollisionGroup GroupInternal() const { return m_Group; }
    NxMaterialIndex MaterialInternal() const { return m_Material; }
    const NxMat34& LocalPoseInternal() const { return m_LocalPose; }
    void BoundsInternal(NxBounds3& bounds) const;
    // The fields every descriptor shares, as the shape holds them (the saveToDesc calls).
    void SaveCommonToDesc(NxShapeDesc& desc) const;
    bool RaycastInternal(const NxRay& worldRay, NxReal maxDist, NxU32 hintFlags, NxRaycastHit& hit) const;
    bool OverlapSphereInternal(const NxSphere& worldSphere) const;
    NxVec3 m_Dimensions;  // box half extents; x holds sphere, capsule and wheel radius, y capsule height
    NxReal Volume() const;
    // Inertia of the solid shape about its centre, in its local axes, for a mass.
    NxVec3 LocalInertia(NxReal mass) const;
    NxReal m_Density;
    NxReal m_Mass;
    void* m_BackendData = nullptr;
    // Mesh and height-field shapes: the SDK's mesh or field, its triangles and the shape's mesh flags.
    void* m_MeshData = nullptr;
    KitMeshGeometry m_Geometry;
    NxU32 m_MeshFlags = 0;
    bool IsMesh() const { return m_Type == NX_SHAPE_MESH || m_Type == NX_SHAPE_CONVEX || m_Type == NX_SHAPE_HEIGHTFIELD; }

protected:
    bool CheckSize(NxReal value, const char* call);

private:
    NxActor* m_Actor;
    NxShapeType m_Type;
    NxMat34 m_LocalPose;
    NxU32 m_Flags;
    NxCollisionGroup m_Group;
    NxMaterialIndex m_Material;
    NxReal m_SkinWidth;
    const char* m_Name;
    NxCCDSkeleton* m_CCDSkeleton;
    // A mesh's or height field's world box, kept with the world pose it was taken at: scene
    // queries rebuild their shape tree after every step, and ground meshes rarely move, so
    // each unmoved shape costs one pose comparison instead of a walk over all its points.
    mutable std::mutex m_MeshBoundsLock;
    mutable NxMat34 m_MeshBoundsPose;
    mutable NxBounds3 m_MeshBounds;
    mutable bool m_MeshBoundsValid = false;
};

class NxBoxShape : public NxShape
{
public:
    using NxShape::NxShape;
    // Half extents; non-finite or non-positive sizes are refused with a kit error.
    void setDimensions(const NxVec3& halfExtents);
    NxVec3 getDimensions() const;
};

class NxSphereShape : public NxShape
{
public:
    using NxShape::NxShape;
    void setRadius(NxReal radius);
    NxReal getRadius() const;
};

class NxCapsuleShape : public NxShape
{
public:
    void setRadius(NxReal radius);
    NxReal getRadius() const;
    void setHeight(NxReal height);
    NxReal getHeight() const;
    void setFlags(NxU32 flags);
    NxU32 getFlags() const;

    // Kit-internal.
    NxCapsuleShape(NxActor* actor, const NxShapeDesc& desc);

private:
    NxU32 m_CapsuleFlags = 0;
};

class NxTriangleMeshShape : public NxShape
{
public:
    NxTriangleMeshShape(NxActor* actor, const NxTriangleMeshShapeDesc& desc);
    NxTriangleMesh& getTriangleMesh() const { return *static_cast<NxTriangleMesh*>(m_MeshData); }
    // The descriptor's mesh and mesh flags (the common fields as the shape holds them).
    void saveToDesc(NxTriangleMeshShapeDesc& desc) const;
};

class NxConvexShape : public NxShape
{
public:
    NxConvexShape(NxActor* actor, const NxConvexShapeDesc& desc);
    NxConvexMesh& getConvexMesh() const { return *static_cast<NxConvexMesh*>(m_MeshData); }
    void saveToDesc(NxConvexShapeDesc& desc) const;
};

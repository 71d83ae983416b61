#pragma once
// A cloth: the particles of a cooked cloth mesh, simulated by the scene's step with position-based
// dynamics (stretching and bending constraints, pressure, collision with the scene's shapes,
// attachments, tearing, skinning constraints) and written to the caller's receive buffers after
// every step in which it moved. Main thread, except that the cloths of one scene may be stepped
// on another thread while nothing else touches that scene.
#include "Platform/PhysX/KitContext.h"
#include "Platform/PhysX/NxActor.h"

class NxClothMesh;
class NxScene;
class NxShape;

enum NxClothFlag
{
    NX_CLF_PRESSURE = 1 << 0,
    NX_CLF_STATIC = 1 << 1,             // not simulated; attachments, forces and results wait
    NX_CLF_DISABLE_COLLISION = 1 << 2,  // meets no shape of the scene
    NX_CLF_SELFCOLLISION = 1 << 3,      // particles not joined by an edge keep the self-collision thickness apart
    NX_CLF_VISUALIZATION = 1 << 4,
    NX_CLF_GRAVITY = 1 << 5,
    NX_CLF_BENDING = 1 << 6,
    NX_CLF_BENDING_ORTHO = 1 << 7,
    NX_CLF_DAMPING = 1 << 8,
    NX_CLF_COLLISION_TWOWAY = 1 << 9,   // pushes the dynamic bodies of shapes with NX_SF_CLOTH_TWOWAY
    NX_CLF_TRIANGLE_COLLISION = 1 << 11,
    NX_CLF_TEARABLE = 1 << 12,          // with a mesh cooked tearable
    NX_CLF_HARDWARE = 1 << 13,
    NX_CLF_COMDAMPING = 1 << 14,
    NX_CLF_VALIDBOUNDS = 1 << 15
};

enum NxClothAttachmentFlag
{
    NX_CLOTH_ATTACHMENT_TWOWAY = 1 << 0,   // the cloth pulls the shape's dynamic body
    NX_CLOTH_ATTACHMENT_TEARABLE = 1 << 1  // lets go when stretched past the attachment tear factor
};

enum NxMeshDataFlags
{
    NX_MDF_16_BIT_INDICES = 1 << 0
};

// The caller's receive buffers. After a step the cloth writes at most the maxima of each
// buffer and the counts it wrote; tearing never makes more vertices than maxVertices (nor than
// maxParentIndices when a parent buffer is given). Buffers may be null (that part is skipped).
struct NxMeshData
{
    void* verticesPosBegin = nullptr;
    void* verticesNormalBegin = nullptr;
    NxI32 verticesPosByteStride = 0;
    NxI32 verticesNormalByteStride = 0;
    NxU32 maxVertices = 0;
    NxU32* numVerticesPtr = nullptr;
    void* indicesBegin = nullptr;
    NxI32 indicesByteStride = 0;
    NxU32 maxIndices = 0;
    NxU32* numIndicesPtr = nullptr;
    // Per vertex: the vertex it was torn from (its own index for the mesh's vertices).
    void* parentIndicesBegin = nullptr;
    NxI32 parentIndicesByteStride = 0;
    NxU32 maxParentIndices = 0;
    NxU32* numParentIndicesPtr = nullptr;
    NxU32 flags = 0;  // NxMeshDataFlags (indices and parents 16-bit when set)
};

// Per particle of a constrained (skinned) cloth: it stays within maxDistance of its constraint
// position (the sphere's centre moved by maxDistanceBias x maxDistance along the constraint
// normal) and outside the sphere of collisionSphereRadius whose centre lies
// collisionSphereDistance + collisionSphereRadius behind the position along the normal.
struct NxClothConstrainCoefficients
{
    NxReal maxDistance;
    NxReal maxDistanceBias;
    NxReal collisionSphereRadius;
    NxReal collisionSphereDistance;
};

struct NxClothDesc
{
    NxClothMesh* clothMesh = nullptr;
    NxMat34 globalPose;                // places the mesh's points in the world
    NxReal thickness = 0.01f;          // distance kept from shapes
    NxReal selfCollisionThickness = 0.01f;
    NxReal density = 1.0f;             // mass per square unit of the mesh's rest area
    NxReal bendingStiffness = 1.0f;    // 0..1, with NX_CLF_BENDING
    NxReal stretchingStiffness = 1.0f; // (0..1]
    NxReal dampingCoefficient = 0.5f;  // 0..1, with NX_CLF_DAMPING
    NxReal friction = 0.5f;            // 0..1
    NxReal pressure = 1.0f;            // target volume over rest volume, with NX_CLF_PRESSURE
    NxReal tearFactor = 1.5f;          // > 1: an edge tears beyond this times its rest length
    NxReal collisionResponseCoefficient = 0.2f;
    NxReal attachmentResponseCoefficient = 0.2f;
    NxReal attachmentTearFactor = 1.5f;
    NxU32 solverIterations = 5;
    NxVec3 externalAcceleration;
    NxReal wakeUpCounter = 0.4f;
    NxReal sleepLinearVelocity = -1.0f;  // below 0: 0.15
    NxMeshData meshData;
    NxCollisionGroup collisionGroup = 0;
    NxU32 flags = NX_CLF_GRAVITY;
    void* userData = nullptr;
    const char* name = nullptr;

    void setToDefault() { *this = NxClothDesc(); }
    // A mesh, finite values in their ranges, a group below 32, at least one iteration.
    bool isValid() const;
};

class NxCloth
{
public:
    NxScene& getScene() const { return *m_Scene; }
    NxClothMesh* getClothMesh() const { return m_Mesh; }
    NxU32 getNumberOfParticles() const;

    // Values outside their ranges are refused with a kit error.
    void setBendingStiffness(NxReal stiffness);
    NxReal getBendingStiffness() const;
    void setStretchingStiffness(NxReal stiffness);
    NxReal getStretchingStiffness() const;
    void setDampingCoefficient(NxReal coefficient);
    NxReal getDampingCoefficient() const;
    void setThickness(NxReal thickness);
    NxReal getThickness() const;
    void setSelfCollisionThickness(NxReal thickness);
    NxReal getSelfCollisionThickness() const;
    void setFriction(NxReal friction);
    NxReal getFriction() const;
    void setPressure(NxReal pressure);
    NxReal getPressure() const;
    void setTearFactor(NxReal factor);
    NxReal getTearFactor() const;
    void setAttachmentTearFactor(NxReal factor);
    NxReal getAttachmentTearFactor() const;
    void setAttachmentResponseCoefficient(NxReal coefficient);
    NxReal getAttachmentResponseCoefficient() const;
    void setCollisionResponseCoefficient(NxReal coefficient);
    NxReal getCollisionResponseCoefficient() const;
    NxReal getDensity() const;
    void setSolverIterations(NxU32 iterations);
    NxU32 getSolverIterations() const;
    void setFlags(NxU32 flags);
    NxU32 getFlags() const;
    void setGroup(NxCollisionGroup group);
    NxCollisionGroup getGroup() const;
    void setExternalAcceleration(const NxVec3& acceleration);
    NxVec3 getExternalAcceleration() const;

    // Sleep: a cloth whose particles stay slower than the sleep velocity for its wake counter
    // falls asleep and is woken when an attached shape or a constraint position moves, or by a
    // force. putToSleep holds it asleep until wakeUp.
    void wakeUp(NxReal wakeCounterValue = 0.4f);
    void putToSleep();
    bool isSleeping() const;
    NxReal getWakeUpCounter() const;
    void setSleepLinearVelocity(NxReal threshold);
    NxReal getSleepLinearVelocity() const;

    // Attaches every particle within the thickness of the shape (inside it counts) to the
    // shape, at its place relative to the shape; nothing for a shape of another scene.
    void attachToShape(const NxShape* shape, NxU32 attachmentFlags);
    void detachFromShape(const NxShape* shape);
    // Pins one particle to a world position (one-way, not tearable) or frees it.
    void attachVertexToGlobalPosition(NxU32 vertexId, const NxVec3& position);
    void freeVertex(NxU32 vertexId);
    // Whether the particle is attached (to a shape or a position).
    bool isAttached(NxU32 vertexId) const;
    // A force (NxForceMode) on each particle within radius of the world position.
    void addDirectedForceAtPos(const NxVec3& position, const NxVec3& force, NxReal radius, NxForceMode mode = NX_FORCE);

    // Teleports the particles to the positions (as many as it has), velocities zero.
    void setPositions(const void* buffer, NxU32 byteStride = sizeof(NxVec3));
    void getPositions(void* buffer, NxU32 byteStride = sizeof(NxVec3)) const;
    // Skinning constraints, one entry per particle; null positions switch the constraints off.
    void setConstrainPositions(const void* buffer, NxU32 byteStride = sizeof(NxVec3));
    void setConstrainNormals(const void* buffer, NxU32 byteStride = sizeof(NxVec3));
    void setConstrainCoefficients(const NxClothConstrainCoefficients* coefficients,
                                  NxU32 byteStride = sizeof(NxClothConstrainCoefficients));

    void setMeshData(const NxMeshData& meshData);
    NxMeshData getMeshData() const;

    void* userData = nullptr;

    // Kit-internal.
    NxCloth(NxScene* scene, const NxClothDesc& desc);
    // One step of dt with the scene's gravity: the particles move, the results are written.
    void Step(NxReal dt, const NxVec3& gravity);
    // The shape is going: its attachments go with it.
    void ForgetShape(const NxShape& shape);
    const char* getName() const { return m_Name; }

private:
    struct Edge { NxU32 a, b; NxReal rest; };
    struct Attachment { const NxShape* shape; NxU32 vertex; NxVec3 local; NxU32 flags; NxVec3 world; NxMat34 lastPose; };

    void BuildTopology();
    void ComputeMasses();
    void SolveDistance(const Edge& e, NxReal stiffness);
    void SolvePressure();
    void SolveCollisions();
    // Pushes apart the particles closer than the self-collision thickness that no edge joins,
    // each such pair once, found through a spatial hash of that cell size. True when it moved
    // a pair that was closer than the thickness by more than a thousandth of it.
    bool SolveSelfCollisions();
    bool Joined(NxU32 a, NxU32 b) const;
    void ApplyContacts(NxReal dt);
    void SolveConstraints();
    void SolveAttachments();
    NxU32 VertexLimit() const;
    void Tear();
    bool SplitVertex(NxU32 vertex, NxU32 towards);
    void ComputeNormals();
    void WriteResults();
    bool Attached(NxU32 vertex) const;
    bool CheckRange(NxReal value, NxReal low, NxReal high, bool lowOpen, const char* call) const;

    NxScene* m_Scene;
    NxClothMesh* m_Mesh;
    const char* m_Name;
    NxReal m_Thickness, m_SelfCollisionThickness, m_Density, m_Bending, m_Stretching, m_Damping, m_Friction;
    NxReal m_Pressure, m_TearFactor, m_CollisionResponse, m_AttachmentResponse, m_AttachmentTearFactor;
    NxU32 m_SolverIterations;
    NxVec3 m_ExternalAcceleration;
    NxReal m_WakeCounter;
    NxReal m_SleepVelocity;
    bool m_Sleeping = false;
    bool m_HeldAsleep = false;
    NxMeshData m_MeshData;
    NxCollisionGroup m_Group;
    NxU32 m_Flags;
    bool m_MeshTearable;

    // Particles (mesh points first, torn-off copies after) and triangles.
    KitVector<NxVec3> m_Positions, m_Predicted, m_Velocities, m_RestPositions, m_Normals, m_Forces;
    KitVector<NxReal> m_InverseMasses;
    KitVector<NxU32> m_Parents;
    KitVector<NxU32> m_Triangles;
    KitVector<Edge> m_Edges, m_Bends;
    // Each particle's edge neighbours, sorted: m_Joined[m_JoinedStart[i] .. m_JoinedStart[i + 1]).
    KitVector<NxU32> m_JoinedStart, m_Joined;
    // The self-collision hash: particles sorted by bucket, and where each bucket's run starts.
    KitVector<NxU32> m_BucketStart, m_BucketCursor, m_BucketParticles, m_ParticleBucket;
    KitVector<NxU8> m_Pinned;  // 1: attached to a shape or a position
    KitVector<Attachment> m_Attachments;
    struct Pin { NxU32 vertex; NxVec3 position; };
    KitVector<Pin> m_Pins;
    NxReal m_RestVolume = 0.0f;
    KitVector<NxVec3> m_ConstrainPositions, m_ConstrainNormals;
    KitVector<NxClothConstrainCoefficients> m_Coefficients;
    // The shapes near the cloth this step, with their poses and the pushes they received.
    struct Candidate
    {
        const NxShape* shape;
        NxMat34 pose;
        NxActor* body;      // the dynamic body that two-way collision pushes, or null
        NxVec3 velocity;    // of the body
        NxVec3 impulse, impulsePoint;
        NxReal impulseWeight;
    };
    KitVector<Candidate> m_Candidates;
    KitVector<NxVec3> m_Scratch;  // per particle, reused by the solver
    KitVector<NxReal> m_StretchRatio;
    struct Contact { NxI32 shape; NxVec3 normal; NxReal depth; };  // shape: candidate index, -1 none
    KitVector<Contact> m_Contacts;
};

#pragma once
// Character controllers: an upright capsule that a caller moves by displacements. A move is a
// sweep-and-slide over the scene's box, sphere and capsule shapes in three passes: up (the step
// offset while moving sideways, plus any upward part), sideways (sliding along what it meets, as
// along walls), down (the step offset back plus any downward part, landing on walkable ground).
// The capsule keeps the skin width between itself and what it touches; controllers pass through
// one another. Each controller owns a kinematic actor with one capsule shape that bodies collide
// with. Controllers come from an NxControllerManager (NxControllerManager.h). Main thread.
#include <vector>
#include "Platform/PhysX/KitSweep.h"
#include "Platform/PhysX/NxScene.h"

class NxController;
class NxControllerManager;

// Containers of the controller library, drawing from the manager's allocator.
template<class T>
struct NxControllerStlAllocator
{
    typedef T value_type;
    explicit NxControllerStlAllocator(NxUserAllocator* a) : allocator(a) {}
    template<class U> NxControllerStlAllocator(const NxControllerStlAllocator<U>& o) : allocator(o.allocator) {}
    T* allocate(size_t n) { return static_cast<T*>(allocator->malloc(n * sizeof(T))); }
    void deallocate(T* p, size_t) { allocator->free(p); }
    template<class U> bool operator==(const NxControllerStlAllocator<U>& o) const { return allocator == o.allocator; }
    template<class U> bool operator!=(const NxControllerStlAllocator<U>& o) const { return allocator != o.allocator; }
    NxUserAllocator* allocator;
};
template<class T> using NxControllerVector = std::vector<T, NxControllerStlAllocator<T> >;

// A position in double precision (the controller keeps its centre so).
struct NxExtendedVec3
{
    NxF64 x = 0.0, y = 0.0, z = 0.0;
    NxExtendedVec3() {}
    NxExtendedVec3(NxF64 ax, NxF64 ay, NxF64 az) : x(ax), y(ay), z(az) {}
    bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
};

enum NxControllerType { NX_CONTROLLER_BOX = 0, NX_CONTROLLER_CAPSULE = 1 };
// The up direction; only the y axis is offered.
enum NxHeightFieldAxis { NX_X = 0, NX_Y = 1, NX_Z = 2 };
// How the controller takes part in collisions with other controllers; kept and read back.
enum NxCCTInteractionFlag
{
    NXIF_INTERACTION_INCLUDE = 0,
    NXIF_INTERACTION_EXCLUDE = 1,
    NXIF_INTERACTION_USE_FILTER = 2
};
// What a move met: sideways, above or below.
enum NxControllerFlag
{
    NXCC_COLLISION_SIDES = 1 << 0,
    NXCC_COLLISION_UP = 1 << 1,
    NXCC_COLLISION_DOWN = 1 << 2
};
// The answer to a hit; the kit offers no pushing of bodies (they meet the kinematic actor in the step).
enum NxControllerAction { NX_ACTION_NONE = 0 };
// Constrained climbing: contacts above the foot's height at the start of the move plus the step
// offset are walls, whatever their slope. Easy climbing lets walkable edges lift the capsule.
// A fixed underlying type: a stored value outside the two modes is refused by isValid, not undefined.
enum NxCapsuleClimbingMode : int { CLIMB_EASY = 0, CLIMB_CONSTRAINED = 1 };

// One shape touched by a move, reported once per shape and move in the order of first touch.
struct NxControllerShapeHit
{
    NxController* controller = nullptr;
    NxShape* shape = nullptr;
    NxExtendedVec3 worldPos;  // the contact point on the shape
    NxVec3 worldNormal;       // the shape's outward normal there
    NxU32 id = 0;
    NxVec3 dir;               // unit direction of the pass that met the shape
    NxF32 length = 0.0f;      // length of that pass's motion
};

class NxUserControllerHitReport
{
public:
    virtual ~NxUserControllerHitReport() {}
    // Called synchronously inside move; the shape may not be released from here.
    virtual NxControllerAction onShapeHit(const NxControllerShapeHit& hit) = 0;
};

struct NxControllerDesc
{
    NxExtendedVec3 position;        // the capsule's centre
    NxHeightFieldAxis upDirection = NX_Y;
    NxF32 slopeLimit = 0.707f;      // cosine of the steepest walkable slope; 0 walks everything
    NxF32 skinWidth = 0.1f;
    NxF32 stepOffset = 0.5f;
    NxUserControllerHitReport* callback = nullptr;
    NxCCTInteractionFlag interactionFlag = NXIF_INTERACTION_INCLUDE;
    void* userData = nullptr;

    NxControllerType getType() const { return m_Type; }
    // A finite position, the y axis up, slope limit, skin width and step offset finite and not negative.
    bool isValid() const;

protected:
    explicit NxControllerDesc(NxControllerType type) : m_Type(type) {}

private:
    NxControllerType m_Type;
};

struct NxCapsuleControllerDesc : NxControllerDesc
{
    NxF32 radius = 0.0f;
    NxF32 height = 0.0f;  // the cylinder between the two caps
    NxCapsuleClimbingMode climbingMode = CLIMB_EASY;
    NxCapsuleControllerDesc() : NxControllerDesc(NX_CONTROLLER_CAPSULE) {}
    // The common rules, a finite positive radius and height, a known climbing mode.
    bool isValid() const;
};

class NxController
{
public:
    virtual ~NxController();
    NxControllerType getType() const { return NX_CONTROLLER_CAPSULE; }

    // Moves by displacement, meeting the shapes whose collision group is in activeGroups; passes
    // whose motion is shorter than minDist are not performed. sharpness in (0, 1] smooths the
    // filtered position's height (1: none). collisionFlags receives NxControllerFlag bits.
    void move(const NxVec3& displacement, NxU32 activeGroups, NxF32 minDist, NxU32& collisionFlags,
              NxF32 sharpness = 1.0f);
    // Teleports the centre (and the actor, without velocity); false for a non-finite position.
    bool setPosition(const NxExtendedVec3& position);
    const NxExtendedVec3& getPosition() const { return m_Position; }
    // The position after the last move with the height smoothed by that move's sharpness.
    const NxExtendedVec3& getFilteredPosition() const { return m_FilteredPosition; }
    NxActor* getActor() const { return m_Actor; }
    NxScene& getScene() const { return *m_Scene; }
    void setStepOffset(NxF32 offset);
    NxF32 getStepOffset() const { return m_StepOffset; }
    NxF32 getSlopeLimit() const { return m_SlopeLimit; }
    NxF32 getSkinWidth() const { return m_SkinWidth; }
    NxHeightFieldAxis getUpDirection() const { return NX_Y; }
    NxUserControllerHitReport* getCallback() const { return m_Callback; }
    // Whether bodies collide with the controller's actor (its moves are not affected).
    void setCollision(bool enabled);
    bool getCollision() const { return m_Collision; }
    void setInteraction(NxCCTInteractionFlag flag) { m_Interaction = flag; }
    NxCCTInteractionFlag getInteraction() const { return m_Interaction; }
    // The surroundings cached by the last move are stale (shapes moved, came or went).
    void reportSceneChanged() { m_CandidatesValid = false; }

    void setRadius(NxF32 radius);
    NxF32 getRadius() const { return m_Radius; }
    void setHeight(NxF32 height);
    NxF32 getHeight() const { return m_Height; }
    void setClimbingMode(NxCapsuleClimbingMode mode) { m_ClimbingMode = mode; }
    NxCapsuleClimbingMode getClimbingMode() const { return m_ClimbingMode; }

    void* userData = nullptr;

    // Kit-internal: made and released by the manager.
    NxController(NxControllerManager& manager, NxScene& scene, NxActor& actor, const NxCapsuleControllerDesc& desc);
    NxControllerManager& GetManager() const { return *m_Manager; }

private:
    struct Candidate
    {
        NxShape* shape;  // read only while the kit still holds it live
        NxBounds3 bounds;
    };
    struct Contact
    {
        NxReal t;
        NxVec3 point, normal;
        NxShape* shape;
    };
    KitSweptVolume VolumeAt(const NxVec3& centre) const;
    void GatherCandidates(const NxBounds3& region, NxU32 activeGroups);
    bool EarliestContact(const NxVec3& centre, const NxVec3& motion, Contact& out) const;
    void RecoverFromOverlaps(NxVec3& centre) const;
    // One pass: slides along what it meets (flattened to the horizontal when walls); what it met
    // (kMet, kLanded bits); lastNormal receives the last contact's normal.
    int Slide(NxVec3& centre, NxVec3 motion, NxF32 minDist, int pass, NxReal footLimit, NxVec3& lastNormal);
    // The up, side and down passes from centre with the given lift: the collision flags.
    NxU32 Attempt(NxVec3& centre, const NxVec3& displacement, NxReal lift, NxF32 minDist, NxReal footLimit);
    // The normal of the surface under the contact (a box edge reads as the face on top of it).
    NxVec3 SurfaceNormal(const Contact& contact) const;
    void Report(const Contact& contact, const NxVec3& motion);
    void PlaceActor(bool teleport);

    NxControllerManager* m_Manager;
    NxScene* m_Scene;
    NxActor* m_Actor;
    NxExtendedVec3 m_Position, m_FilteredPosition;
    NxF32 m_SlopeLimit, m_SkinWidth, m_StepOffset, m_Radius, m_Height;
    NxCapsuleClimbingMode m_ClimbingMode;
    NxCCTInteractionFlag m_Interaction;
    NxUserControllerHitReport* m_Callback;
    bool m_Collision = true;
    // Shapes near the controller, gathered over m_CandidateRegion, until reportSceneChanged.
    NxControllerVector<Candidate> m_Candidates;
    NxBounds3 m_CandidateRegion;
    NxU32 m_CandidateGroups = 0;
    bool m_CandidatesValid = false;
    // Shapes reported during the current move.
    NxControllerVector<NxShape*> m_Reported;
};

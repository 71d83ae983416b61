/*
 * Moves an upright capsule through a scene by sweeping it against nearby shapes, while a kinematic
 * actor represents it to the scene's bodies. A move caches the shapes within reach, pushes the
 * capsule out of overlaps, then runs an up, a sideways and a down pass, and repeats them without
 * the step lift when the raised try ends above its start with no footing. The controller's own
 * position is the master copy; the actor is placed from it afterwards. The manager builds
 * controllers in memory from its allocator and owns them, so they must be released through it.
 */
#include "Platform/PhysX/NxController.h"
// Sections: descriptors; the controller's set-up and setters; the surroundings (candidate
// shapes, contacts, surface normals); the move and its three passes; the manager.
#include <algorithm>
#include <cmath>
#include <new>
#include "Platform/PhysX/NxControllerManager.h"

namespace
{
// Every touch stops this far short, so that a move never ends inside what it met.
const NxReal kContactOffset = 0.001f;
// Bounds the work of one pass in tight corners; motion still left after the eighth contact is
// dropped.
const int kMaxSlideIterations = 8;
const NxReal kNegligibleMotion = 1e-6f;
// Pushing out of one shape can push into another, so recovery repeats, but gives up after this
// many rounds rather than bounce between two shapes for ever.
const int kRecoveryRounds = 4;
enum Pass { kUpPass, kSidePass, kDownPass };
// What a pass met: anything, and (the down pass) walkable ground it stopped on.
enum { kMet = 1, kLanded = 2 };
// Beside the collision flags of an attempt: it ended on walkable ground.
const NxU32 kAttemptLanded = 1u << 16;

NxVec3 ToFloat(const NxExtendedVec3& p) { return NxVec3(NxReal(p.x), NxReal(p.y), NxReal(p.z)); }

// Touching faces count as contained, so a region equal to the cached one needs no new gathering.
bool Contains(const NxBounds3& outer, const NxBounds3& inner)
{
    return outer.min.x <= inner.min.x && outer.min.y <= inner.min.y && outer.min.z <= inner.min.z &&
           inner.max.x <= outer.max.x && inner.max.y <= outer.max.y && inner.max.z <= outer.max.z;
}

NxBounds3 Widened(const NxBounds3& box, const NxVec3& by) { return NxBounds3{box.min - by, box.max + by}; }

// Every solid shape: boxes, spheres, capsules, triangle and convex meshes, height fields.
bool SweepableShape(const NxShape& shape)
{
    const NxShapeType type = shape.getType();
    return type != NX_SHAPE_WHEEL && type != NX_SHAPE_PLANE;
}
}

// ---------------------------------------------------------------- descriptors

bool NxControllerDesc::isValid() const
{
    // slopeLimit is compared with the y of a unit surface normal, so it is the cosine of the
    // steepest walkable angle: 0.707 allows about 45 degrees, and a larger value is stricter.
    return position.isFinite() && upDirection == NX_Y && std::isfinite(slopeLimit) && slopeLimit >= 0.0f &&
           KitFiniteNonNegative(skinWidth) && KitFiniteNonNegative(stepOffset);
}

bool NxCapsuleControllerDesc::isValid() const
{
    return NxControllerDesc::isValid() && KitFinitePositive(radius) && KitFinitePositive(height) &&
           (climbingMode == CLIMB_EASY || climbingMode == CLIMB_CONSTRAINED);
}

// ---------------------------------------------------------------- set-up and setters

NxController::NxController(NxControllerManager& manager, NxScene& scene, NxActor& actor,
                           const NxCapsuleControllerDesc& desc)
    : userData(desc.userData), m_Manager(&manager), m_Scene(&scene), m_Actor(&actor), m_Position(desc.position),
      m_FilteredPosition(desc.position), m_SlopeLimit(desc.slopeLimit), m_SkinWidth(desc.skinWidth),
      m_StepOffset(desc.stepOffset), m_Radius(desc.radius), m_Height(desc.height), m_ClimbingMode(desc.climbingMode),
      m_Interaction(desc.interactionFlag), m_Callback(desc.callback),
      m_Candidates(NxControllerStlAllocator<Candidate>(&manager.getAllocator())),
      m_Reported(NxControllerStlAllocator<NxShape*>(&manager.getAllocator()))
{
    // This back pointer marks the actor as a controller's, which is how GatherCandidates leaves it
    // out of every controller's surroundings, its own included.
    actor.m_Controller = this;
}

// The controller owns its actor, so the actor leaves the scene with it; the scene is touched only
// while m_Actor is set.
NxController::~NxController()
{
    if (m_Actor != nullptr)
        m_Scene->releaseActor(*m_Actor);
}

bool NxController::setPosition(const NxExtendedVec3& position)
{
    NX_RECORD("NxController::setPosition(%.9g, %.9g, %.9g)", position.x, position.y, position.z);
    if (!position.isFinite())
    {
        NX_KIT_ERROR(NXE_INVALID_PARAMETER, "NxController::setPosition: the position must be finite");
        return false;
    }
    // Both positions jump together, so the smoothed height does not glide from the old place to
    // the new one. The cache can stay: the next move gathers again if its region lies outside the
    // cached one.
    m_Position = m_FilteredPosition = position;
    PlaceActor(true);
    return true;
}

void NxController::setStepOffset(NxF32 offset)
{
    NX_RECORD("NxController::setStepOffset(%.9g)", offset);
    if (!KitFiniteNonNegative(offset))
    {
        NX_KIT_ERROR(NXE_INVALID_PARAMETER, "NxController::setStepOffset: the offset must be finite and not negative");
        return;
    }
    // The cached shapes stay valid because move() works the offset into its reach each time and
    // compares that region with the cached one.
    m_StepOffset = offset;
}

void NxController::setCollision(bool enabled)
{
    NX_RECORD("NxController::setCollision(%d)", enabled ? 1 : 0);
    m_Collision = enabled;
    if (enabled)
        m_Actor->clearActorFlag(NX_AF_DISABLE_COLLISION);
    else
        m_Actor->raiseActorFlag(NX_AF_DISABLE_COLLISION);
}

void NxController::setRadius(NxF32 radius)
{
    NX_RECORD("NxController::setRadius(%.9g)", radius);
    if (!KitFinitePositive(radius))
    {
        NX_KIT_ERROR(NXE_INVALID_PARAMETER, "NxController::setRadius: the radius must be finite and positive");
        return;
    }
    // The actor's shape takes the bare radius, while the controller's own sweeps add the skin
    // width to it. Index 0 is the single capsule that createController gave the actor.
    m_Radius = radius;
    m_Actor->getShapes()[0]->isCapsule()->setRadius(radius);
    m_CandidatesValid = false;
}

void NxController::setHeight(NxF32 height)
{
    NX_RECORD("NxController::setHeight(%.9g)", height);
    if (!KitFinitePositive(height))
    {
        NX_KIT_ERROR(NXE_INVALID_PARAMETER, "NxController::setHeight: the height must be finite and positive");
        return;
    }
    // The centre stays where it is, so the capsule grows at both ends: going from 1 to 2 lowers
    // the foot by 0.5. Any overlap this causes is left to the recovery at the start of the next
    // move.
    m_Height = height;
    m_Actor->getShapes()[0]->isCapsule()->setHeight(height);
    m_CandidatesValid = false;
}

// Callers update m_Position first. After a move the actor may still be on its way to the target,
// which is why move() starts from m_Position and not from the actor's pose.
void NxController::PlaceActor(bool teleport)
{
    const NxMat34 pose(NxQuat(), ToFloat(m_Position));
    // A move reaches the actor as its kinematic target, so that bodies meet it with its speed.
    if (teleport)
        m_Actor->setGlobalPose(pose);
    else
        m_Actor->moveGlobalPose(pose);
}

// ---------------------------------------------------------------- surroundings

KitSweptVolume NxController::VolumeAt(const NxVec3& centre) const
{
    // The rotation is the identity because descriptors are valid only with Y as the up direction.
    // A radius of 0.4 with a skin of 0.1 is swept as 0.5, which keeps the actor's own capsule a
    // skin width off walls.
    return KitSweptVolume{NX_SHAPE_CAPSULE, NxMat34(NxQuat(), centre), NxVec3(m_Radius + m_SkinWidth, m_Height, 0.0f)};
}

// Rebuilds the cache that the sweeps and the recovery read. The bounds are stored as they are now
// and EarliestContact filters by them, so the cache must be dropped when shapes move or are added.
void NxController::GatherCandidates(const NxBounds3& region, NxU32 activeGroups)
{
    m_Candidates.clear();
    for (NxActor* actor : m_Scene->Actors())
    {
        // Controllers (this one too) pass through one another.
        if (actor->m_Controller != nullptr || (actor->m_ActorFlags & NX_AF_DISABLE_COLLISION))
            continue;
        for (NxShape* shape : actor->m_Shapes)
        {
            // activeGroups holds one bit per collision group: a shape in group 3 is kept only if
            // the mask contains 0x8.
            if (!SweepableShape(*shape) || (shape->FlagsInternal() & (NX_TRIGGER_ENABLE | NX_SF_DISABLE_COLLISION)) ||
                !((activeGroups >> shape->GroupInternal()) & 1u))
                continue;
            NxBounds3 bounds;
            shape->BoundsInternal(bounds);
            if (bounds.intersects(region))
                m_Candidates.push_back(Candidate{shape, bounds});
        }
    }
    // The region and mask are kept with the list so that move() can tell whether the list still
    // answers its question.
    m_CandidateRegion = region;
    m_CandidateGroups = activeGroups;
    m_CandidatesValid = true;
}

// Finds the first shape met along the motion. out.t is the fraction of the motion covered before
// the touch; on a false return it keeps the start value 2, and the rest of out means nothing.
bool NxController::EarliestContact(const NxVec3& centre, const NxVec3& motion, Contact& out) const
{
    const KitSweptVolume moving = VolumeAt(centre);
    NxBounds3 swept = KitVolumeBounds(moving);
    for (int k = 0; k < 3; ++k)
    {
        // Only the side the motion heads for is extended: a motion of -3 in x lowers min.x by 3
        // and leaves max.x alone.
        swept.min[k] += std::min(0.0f, motion[k]);
        swept.max[k] += std::max(0.0f, motion[k]);
    }
    const KitContext* context = GetKitContext();
    out.t = 2.0f;
    for (const Candidate& candidate : m_Candidates)
    {
        // A shape released while the surroundings were cached is passed over.
        if (!candidate.bounds.intersects(swept) || (context != nullptr && !context->IsLive(candidate.shape)))
            continue;
        // A part already overlapped is met at once only when the motion goes further into it.
        KitSweepContact contact;
        // Contacts that tie on t go to the candidate gathered first, because an equal t does not
        // replace the one held.
        if (!KitSweepShape(moving, motion, *candidate.shape, true, contact) || contact.t >= out.t)
            continue;
        out = Contact{contact.t, contact.point, contact.normal, candidate.shape};
    }
    return out.t <= 1.0f;
}

// Corrections apply one at a time, and each candidate is tested from the centre the previous one
// left. A round without any push ends the work early.
void NxController::RecoverFromOverlaps(NxVec3& centre) const
{
    const KitContext* context = GetKitContext();
    for (int round = 0; round < kRecoveryRounds; ++round)
    {
        bool moved = false;
        for (const Candidate& candidate : m_Candidates)
        {
            if (context != nullptr && !context->IsLive(candidate.shape))
                continue;
            NxReal distance;
            KitSweepContact contact;
            if (!KitShapeSeparation(VolumeAt(centre), *candidate.shape, distance, contact) || distance >= 0.0f)
                continue;
            // distance is negative in an overlap, so subtracting it adds the depth: at -0.02 the
            // centre moves 0.021 along the normal and ends just clear.
            centre += contact.normal * (kContactOffset - distance);
            moved = true;
        }
        if (!moved)
            return;
    }
}

// A round capsule touching a box edge gets a slanted contact normal, which could make a flat step
// look too steep to stand on. This looks up the normal of the surface itself for the slope test,
// and falls back to the contact normal when the ray finds nothing.
NxVec3 NxController::SurfaceNormal(const Contact& contact) const
{
    // A short ray straight down just inside the contact: at a box's edge it meets the face on top.
    const NxVec3 inward(-contact.normal.x * 0.001f, 0.01f, -contact.normal.z * 0.001f);
    // The ray starts 0.01 above the contact and is 0.02 long, so it covers 0.01 to either side of
    // the contact's height.
    NxRay ray;
    ray.orig = contact.point + inward;
    ray.dir = NxVec3(0.0f, -1.0f, 0.0f);
    NxRaycastHit hit;
    // A mesh face gives its winding normal: the side the controller stands on faces up.
    if (contact.shape->RaycastInternal(ray, 0.02f, NX_RAYCAST_NORMAL | NX_RAYCAST_DISTANCE, hit) && hit.distance > 0.0f)
        return hit.worldNormal.y < 0.0f ? -hit.worldNormal : hit.worldNormal;
    return contact.normal;
}

// Tells the callback of each shape at most once per move, however many passes or attempts meet it.
// It runs in the middle of the move, so the controller's stored position is still the old one, and
// a shape met by an attempt that is later undone has been reported all the same.
void NxController::Report(const Contact& contact, const NxVec3& motion)
{
    if (m_Callback == nullptr || std::find(m_Reported.begin(), m_Reported.end(), contact.shape) != m_Reported.end())
        return;
    m_Reported.push_back(contact.shape);
    const NxReal length = motion.magnitude();
    NxControllerShapeHit hit;
    hit.controller = this;
    hit.shape = contact.shape;
    hit.worldPos = NxExtendedVec3(contact.point.x, contact.point.y, contact.point.z);
    hit.worldNormal = contact.normal;
    // Direction and length describe the motion left when this contact was met, not the whole
    // displacement given to move().
    hit.dir = length > 0.0f ? motion * (1.0f / length) : NxVec3();
    hit.length = length;
    m_Callback->onShapeHit(hit);
}

// ---------------------------------------------------------------- the move

int NxController::Slide(NxVec3& centre, NxVec3 motion, NxF32 minDist, int pass, NxReal footLimit, NxVec3& lastNormal)
{
    int met = 0;
    // Kept unchanged through the loop as the reference for the turn-back test at its end.
    const NxVec3 intended = motion;
    for (int i = 0; i < kMaxSlideIterations; ++i)
    {
        const NxReal length = motion.magnitude();
        // minDist is applied to what is left after each contact as well as to the first motion, so
        // a larger value also cuts short slides.
        if (length <= kNegligibleMotion || length < minDist)
            break;
        Contact contact;
        if (!EarliestContact(centre, motion, contact))
        {
            centre += motion;
            break;
        }
        // Converts the contact offset into a fraction of the motion. With a length of 0.5 and t of
        // 0.4 the touch is at 0.2, the capsule stops at 0.199 and advance is 0.398. A capsule
        // already nearer than the offset stays put instead of backing off.
        const NxReal advance = std::max(0.0f, contact.t * length - kContactOffset) / length;
        centre += motion * advance;
        met |= kMet;
        lastNormal = contact.normal;
        Report(contact, motion);
        if (pass == kUpPass)
            break;  // a ceiling ends the rise
        // The full normal is kept for walkable ground in the side pass, which lets the capsule
        // climb, and for steep ground in the down pass, which lets it slide down.
        NxVec3 normal = contact.normal;
        const NxVec3 surface = SurfaceNormal(contact);
        // Constrained climbing: nothing above the step offset carries the capsule, however flat.
        const bool walkable = surface.y > 0.0f && surface.y >= m_SlopeLimit &&
                              !(m_ClimbingMode == CLIMB_CONSTRAINED && contact.point.y > footLimit);
        if (pass == kDownPass && walkable)
        {
            met |= kLanded;
            break;
        }
        if (pass == kSidePass && !walkable)
        {
            // A wall: slide along it horizontally.
            normal.y = 0.0f;
            const NxReal flat = normal.magnitude();
            // A contact facing straight up or down has no horizontal part to slide along, so the
            // pass ends here and the division below is avoided.
            if (flat <= kNegligibleMotion)
                break;
            normal = normal * (1.0f / flat);
        }
        // Removes the part of the leftover that points along the normal. On a walkable slope with
        // normal (-0.6, 0.8, 0), a leftover of (1, 0, 0) becomes (0.64, 0.48, 0), which climbs;
        // against a wall facing -x, (1, 0, 1) becomes (0, 0, 1).
        const NxVec3 leftover = motion * (1.0f - advance);
        motion = leftover - normal * leftover.dot(normal);
        // Sliding never turns a pass back against its own direction.
        if (motion.dot(intended) <= 0.0f)
            break;
    }
    return met;
}

// Runs the passes in a fixed order: up, sideways, down. Rising first lets the sideways sweep clear
// a step, and the down pass then sets the capsule on top of it. centre is changed in place, so the
// caller keeps its own copy to retry from.
NxU32 NxController::Attempt(NxVec3& centre, const NxVec3& displacement, NxReal lift, NxF32 minDist, NxReal footLimit)
{
    NxU32 flags = 0;
    NxVec3 normal;
    const NxVec3 side(displacement.x, 0.0f, displacement.z);
    const NxReal rise = lift + std::max(0.0f, displacement.y);
    NxReal lifted = 0.0f;
    if (rise > 0.0f)
    {
        const NxReal before = centre.y;
        const int ceiling = Slide(centre, NxVec3(0.0f, rise, 0.0f), minDist, kUpPass, footLimit, normal);
        // A ceiling that cuts only the step lift is not flagged, since the caller did not ask to
        // go up.
        if (ceiling != 0 && displacement.y > 0.0f)
            flags |= NXCC_COLLISION_UP;
        // Only the step part of the rise is taken back later. With a lift of 0.5 and an upward
        // displacement of 0.2, a free rise of 0.7 gives lifted 0.5, so the capsule ends 0.2
        // higher; if a ceiling stops it at 0.3, all 0.3 is given back.
        lifted = std::min(lift, std::max(0.0f, centre.y - before));
    }
    if (side.magnitudeSquared() > 0.0f && Slide(centre, side, minDist, kSidePass, footLimit, normal) != 0)
        flags |= NXCC_COLLISION_SIDES;
    const NxReal drop = lifted + std::max(0.0f, -displacement.y);
    if (drop > 0.0f)
    {
        const int down = Slide(centre, NxVec3(0.0f, -drop, 0.0f), minDist, kDownPass, footLimit, normal);
        // Ground too steep to walk on still sets this flag; only walkable ground adds the landed
        // bit. normal may hold an earlier pass's contact, so it is read only when this pass met
        // something.
        if (down != 0 && normal.y > 0.0f)
            flags |= NXCC_COLLISION_DOWN;
        if (down & kLanded)
            flags |= kAttemptLanded;
    }
    return flags;
}

void NxController::move(const NxVec3& displacement, NxU32 activeGroups, NxF32 minDist, NxU32& collisionFlags,
                        NxF32 sharpness)
{
    // Cleared before the checks so that a refused move reports no collisions.
    collisionFlags = 0;
    NX_RECORD("NxController::move(%.9g, %.9g, %.9g, 0x%x, %.9g, %.9g)", displacement.x, displacement.y, displacement.z,
              activeGroups, minDist, sharpness);
    // The sharpness test is written as a negated range so that NaN, which fails every comparison,
    // is refused too.
    if (!displacement.isFinite() || !std::isfinite(minDist) || !(sharpness > 0.0f && sharpness <= 1.0f))
    {
        NX_KIT_ERROR(NXE_INVALID_PARAMETER,
                     "NxController::move: needs a finite displacement and minimum distance and a sharpness in (0, 1]");
        return;
    }
    m_Reported.clear();
    const NxVec3 start = ToFloat(m_Position);
    const NxVec3 side(displacement.x, 0.0f, displacement.z);
    const bool sideways = side.magnitudeSquared() > 0.0f;
    // A purely vertical move gets no lift, so standing or falling does not bob the capsule up and
    // down.
    const NxReal lift = sideways ? m_StepOffset : 0.0f;
    const NxReal rise = lift + std::max(0.0f, displacement.y);

    // The surroundings the whole move can reach, kept until the scene is reported changed.
    const NxReal reach = side.magnitude() + rise + lift + std::max(0.0f, -displacement.y);
    const NxReal r = m_Radius + m_SkinWidth;
    const NxVec3 half(r + reach, m_Height * 0.5f + r + reach, r + reach);
    const NxBounds3 region{start - half, start + half};
    // Gathering covers one radius more than needed on every side, so several short moves can share
    // one list.
    if (!m_CandidatesValid || activeGroups != m_CandidateGroups || !Contains(m_CandidateRegion, region))
        GatherCandidates(Widened(region, NxVec3(r, r, r)), activeGroups);

    NxVec3 recovered = start;
    RecoverFromOverlaps(recovered);
    // The height of the capsule's foot plus the step offset. It is taken before the lift so that
    // constrained climbing measures from where the capsule stood: centre at 1, height 1, r 0.5 and
    // step 0.5 give 1 - 1 + 0.5 = 0.5.
    const NxReal footLimit = recovered.y - (m_Height * 0.5f + r) + m_StepOffset;
    NxVec3 centre = recovered;
    collisionFlags = Attempt(centre, displacement, lift, minDist, footLimit);
    // A step-up that left the capsule hanging above its start without walkable ground under it
    // (a step too high, a slope too steep) is undone: the move is made again without the lift.
    if ((collisionFlags & kAttemptLanded) == 0 && lift > 0.0f && centre.y > recovered.y + kContactOffset)
    {
        // The retry starts from the recovered centre, so the push out of overlaps is kept, and its
        // flags replace those of the first attempt. A sideways jump through open air comes this
        // way too and ends at the same place.
        centre = recovered;
        collisionFlags = Attempt(centre, displacement, 0.0f, minDist, footLimit);
    }
    // The landed bit is internal and must not reach the caller.
    collisionFlags &= ~NxU32(kAttemptLanded);
    // The position takes the difference rather than the float centre itself, so rounding in
    // ToFloat does not overwrite it. Measuring from start includes the recovery push.
    const NxVec3 moved = centre - start;
    m_Position.x += moved.x;
    m_Position.y += moved.y;
    m_Position.z += moved.z;
    m_FilteredPosition.x = m_Position.x;
    m_FilteredPosition.z = m_Position.z;
    // Only the height is smoothed, which softens steps: with a sharpness of 0.25, a step of 0.4
    // shows as 0.1 after the first move and 0.175 after a second level one. A sharpness of 1
    // follows at once.
    m_FilteredPosition.y += (m_Position.y - m_FilteredPosition.y) * sharpness;
    PlaceActor(false);
}

// ---------------------------------------------------------------- the manager

NxControllerManager::NxControllerManager(NxUserAllocator* allocator)
    : m_Allocator(allocator), m_Controllers(NxControllerStlAllocator<NxController*>(allocator))
{
}

NxControllerManager::~NxControllerManager() { purgeControllers(); }

NxController* NxControllerManager::createController(NxScene* scene, const NxControllerDesc& desc)
{
    // The type is checked before the cast to the capsule descriptor below, which would be invalid
    // for any other kind.
    if (scene == nullptr || !KitCheckLive(scene, __func__) || desc.getType() != NX_CONTROLLER_CAPSULE)
    {
        NX_KIT_ERROR(NXE_INVALID_PARAMETER, "NxControllerManager::createController: needs a live scene and a capsule");
        return nullptr;
    }
    const NxCapsuleControllerDesc& capsule = static_cast<const NxCapsuleControllerDesc&>(desc);
    NX_RECORD("NxControllerManager::createController(%.9g, %.9g, %.9g, up %d, slope %.9g, skin %.9g, step %.9g, "
              "interaction %d, radius %.9g, height %.9g, climbing %d)",
              capsule.position.x, capsule.position.y, capsule.position.z, int(capsule.upDirection), capsule.slopeLimit,
              capsule.skinWidth, capsule.stepOffset, int(capsule.interactionFlag), capsule.radius, capsule.height,
              int(capsule.climbingMode));
    if (!capsule.isValid())
    {
        NX_KIT_ERROR(NXE_INVALID_PARAMETER, "NxControllerManager::createController: invalid descriptor");
        return nullptr;
    }
    // The actor: kinematic, without gravity, one capsule upright at the centre.
    NxCapsuleShapeDesc shape;
    shape.radius = capsule.radius;
    shape.height = capsule.height;
    NxBodyDesc body;
    body.mass = 1.0f;
    body.flags = NX_BF_KINEMATIC | NX_BF_DISABLE_GRAVITY;
    NxActorDesc actorDesc;
    actorDesc.body = &body;
    actorDesc.globalPose.t = ToFloat(capsule.position);
    actorDesc.shapes.push_back(&shape);
    NxActor* actor = scene->createActor(actorDesc);
    if (actor == nullptr)
        return nullptr;
    // Until the controller exists nothing else owns the new actor, so a failed allocation has to
    // give it back to the scene.
    void* block = m_Allocator->malloc(sizeof(NxController));
    if (block == nullptr)
    {
        scene->releaseActor(*actor);
        return nullptr;
    }
    NxController* controller = new (block) NxController(*this, *scene, *actor, capsule);
    m_Controllers.push_back(controller);
    return controller;
}

void NxControllerManager::releaseController(NxController& controller)
{
    // Only addresses are compared, so a controller of another manager is refused without being
    // touched.
    auto it = std::find(m_Controllers.begin(), m_Controllers.end(), &controller);
    if (it == m_Controllers.end())
    {
        NX_KIT_ERROR(NXE_INVALID_PARAMETER, "NxControllerManager::releaseController: not a controller of this manager");
        return;
    }
    NX_RECORD("NxControllerManager::releaseController()");
    // Later controllers move down one index, so an index used with getController may name another
    // controller after this.
    m_Controllers.erase(it);
    controller.~NxController();
    m_Allocator->free(&controller);
}

void NxControllerManager::purgeControllers()
{
    // Taking the last one each time avoids shifting the list and never relies on an index that a
    // release has changed.
    while (!m_Controllers.empty())
        releaseController(*m_Controllers.back());
}

NxController* NxControllerManager::getController(NxU32 index) const
{
    return index < m_Controllers.size() ? m_Controllers[index] : nullptr;
}

NxControllerManager* NxCreateControllerManager(NxUserAllocator* allocator)
{
    if (allocator == nullptr)
        return nullptr;
    void* block = allocator->malloc(sizeof(NxControllerManager));
    return block != nullptr ? new (block) NxControllerManager(allocator) : nullptr;
}

void NxReleaseControllerManager(NxControllerManager* manager)
{
    if (manager == nullptr)
        return;
    // The allocator is fetched first because the manager that holds it is destroyed before its
    // memory is freed.
    NxUserAllocator& allocator = manager->getAllocator();
    manager->~NxControllerManager();
    allocator.free(manager);
}

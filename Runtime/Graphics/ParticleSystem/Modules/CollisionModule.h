#pragma once
// Collisions with up to six planes or with the physics scene, with a raycast budget per frame.
#include <memory>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/BitField.h"
#include "Runtime/Graphics/ParticleSystem/Modules/ParticleSystemModule.h"

class CollisionPlaneCache;
class ParticleSystem;
class Transform;
struct ParticleSystemReadOnlyState;
struct ParticleSystemState;

class CollisionModule : public ParticleSystemModule
{
public:
    enum
    {
        kPlaneCollision = 0,
        kWorldCollision = 1,
        kMaxNumPlanes = 6
    };

    CollisionModule()
        : ParticleSystemModule(false),
          type(0),
          dampen(0.0f),
          bounce(1.0f),
          energyLossOnCollision(0.0f),
          minKillSpeed(0.0f),
          particleRadius(0.01f),
          collidesWith(0xFFFFFFFFu),
          quality(0),
          voxelSize(0.5f)
    {
    }

    // dampen and energyLossOnCollision into 0..1, bounce into 0..2, particleRadius at least 0.01.
    void CheckConsistency()
    {
        dampen = dampen < 0.0f ? 0.0f : (dampen > 1.0f ? 1.0f : dampen);
        energyLossOnCollision =
            energyLossOnCollision < 0.0f ? 0.0f : (energyLossOnCollision > 1.0f ? 1.0f : energyLossOnCollision);
        bounce = bounce < 0.0f ? 0.0f : (bounce > 2.0f ? 2.0f : bounce);
        particleRadius = particleRadius > 0.01f ? particleRadius : 0.01f;
    }
    int GetType() const { return type; }
    void SetType(int value) { type = value; }
    int GetQuality() const { return quality; }
    void SetQuality(int value) { quality = value; }
    void SetPlane(int slot, PPtr<Transform> plane) { planes[slot] = plane; }
    void SetResponse(float dampenValue, float bounceValue, float energyLoss, float killSpeed)
    {
        dampen = dampenValue;
        bounce = bounceValue;
        energyLossOnCollision = energyLoss;
        minKillSpeed = killSpeed;
    }
    void SetParticleRadius(float value) { particleRadius = value; }
    float GetParticleRadius() const { return particleRadius; }

    // The planes of the existing plane Transforms in simulation space, into the runtime state
    // (main thread, before the update).
    void PreparePlanes(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state) const;
    // Detects and answers the collisions of particles from..count-1 over the step dt: planes, or
    // world rays within the state's raycast budget (the rest from the plane cache). owner reacts
    // to collisions (collision sub-emitters) and removes killed particles (death sub-emitters).
    void Update(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state, ParticleSystemParticles& ps,
                size_t from, float dt, ParticleSystem& owner);

    // Stored after the module base: "type" (int), "plane0".."plane5" (PPtr<Transform>), "dampen", "bounce",
    // "energyLossOnCollision", "minKillSpeed", "particleRadius" (float), aligned to 4, "collidesWith" (BitField),
    // "quality" (int), aligned to 4, "voxelSize" (float).
    static const char* GetTypeString() { return "CollisionModule"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(type, "type");
        static const char* const kPlaneNames[kMaxNumPlanes] = {"plane0", "plane1", "plane2",
                                                               "plane3", "plane4", "plane5"};
        for (int i = 0; i < kMaxNumPlanes; ++i) transfer.Transfer(planes[i], kPlaneNames[i]);
        transfer.Transfer(dampen, "dampen");
        transfer.Transfer(bounce, "bounce");
        transfer.Transfer(energyLossOnCollision, "energyLossOnCollision");
        transfer.Transfer(minKillSpeed, "minKillSpeed");
        transfer.Transfer(particleRadius, "particleRadius");
        transfer.Align();
        transfer.Transfer(collidesWith, "collidesWith");
        transfer.Transfer(quality, "quality");
        transfer.Align();
        transfer.Transfer(voxelSize, "voxelSize");
    }

private:
    int type;
    PPtr<Transform> planes[kMaxNumPlanes];
    float dampen;
    float bounce;
    float energyLossOnCollision;
    float minKillSpeed;
    float particleRadius;
    BitField collidesWith;
    int quality;
    // Planes last hit by world rays, by cell and direction (cached quality; made on first use).
    std::shared_ptr<CollisionPlaneCache> cache;
    float voxelSize;
};

#pragma once
// WindZone (class 182): blows wind on trees and grass, either everywhere along the game
// object's forward axis (directional, mode 0) or outward from its position within a radius
// (spherical, any other mode). It is in the wind manager's list exactly while it is active
// and enabled. Main thread.
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/LinkedList.h"

class WindZone;

// The node through which a wind zone links into the wind manager's list.
class WindZoneNode : public ListNode
{
public:
    explicit WindZoneNode(WindZone* owner) : m_Owner(owner) {}
    WindZone* GetOwner() const { return m_Owner; }

private:
    WindZone* m_Owner;
};

class WindZone : public Behaviour
{
    REGISTER_DERIVED_CLASS(WindZone, Behaviour)
public:
    enum { kDirectional = 0, kSpherical = 1 };

    WindZone(MemLabelId label, ObjectCreationMode mode);
    // Leaves the manager's list.
    ~WindZone() override;

    // Directional, radius 20, strength 1, turbulence 1, pulse magnitude 0.5, frequency 0.01.
    void Reset() override;
    // Re-links the zone at the end of the manager's list.
    void AddToManager() override;
    void RemoveFromManager() override;

    // Behaviour's fields, then "m_Mode", "m_Radius", "m_WindMain", "m_WindTurbulence",
    // "m_WindPulseMagnitude", "m_WindPulseFrequency" (version 1).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The wind of this zone at the bounds at time t (seconds): xyz the direction scaled by
    // the pulsed strength, w the turbulence. A spherical zone out of reach gives zero; one at
    // the sample point itself blows no direction (xyz zero), only turbulence.
    Vector4f ComputeWindForce(const AABB& bounds, float time) const;

    int GetMode() const { return m_Mode; }
    void SetMode(int mode) { m_Mode = mode; }
    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius) { m_Radius = radius; }
    float GetWindMain() const { return m_WindMain; }
    void SetWindMain(float value) { m_WindMain = value; }
    float GetWindTurbulence() const { return m_WindTurbulence; }
    void SetWindTurbulence(float value) { m_WindTurbulence = value; }
    float GetWindPulseMagnitude() const { return m_WindPulseMagnitude; }
    void SetWindPulseMagnitude(float value) { m_WindPulseMagnitude = value; }
    float GetWindPulseFrequency() const { return m_WindPulseFrequency; }
    void SetWindPulseFrequency(float value) { m_WindPulseFrequency = value; }
    WindZoneNode& GetNode() { return m_Node; }

private:
    int m_Mode;
    float m_Radius;
    float m_WindMain;
    float m_WindTurbulence;
    float m_WindPulseMagnitude;
    float m_WindPulseFrequency;
    WindZoneNode m_Node;
};

template<class TransferFunction>
void WindZone::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    transfer.Transfer(m_Mode, "m_Mode");
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_WindMain, "m_WindMain");
    transfer.Transfer(m_WindTurbulence, "m_WindTurbulence");
    transfer.Transfer(m_WindPulseMagnitude, "m_WindPulseMagnitude");
    transfer.Transfer(m_WindPulseFrequency, "m_WindPulseFrequency");
}

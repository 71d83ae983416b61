#pragma once
// NavMeshObstacle (class 208): a moving cylinder that crowd agents steer around. While active
// in a running world with a crowd it owns one crowd obstacle and keeps its position, size and
// velocity current. Main thread only.
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Math/Vector3.h"

class NavMeshObstacle : public Behaviour
{
    REGISTER_DERIVED_CLASS(NavMeshObstacle, Behaviour)
public:
    NavMeshObstacle(MemLabelId label, ObjectCreationMode mode);
    ~NavMeshObstacle() override;

    // "m_Radius", "m_Height".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Registers the transform-changed and velocity-changed handlers.
    static void InitializeClass();

    void Reset() override;
    void SmartReset() override;
    void CheckConsistency() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    // The velocity-changed message: a moving rigid body tells its obstacle its velocity.
    uint32_t CalculateSupportedMessages() override;

    float GetRadius() const { return m_Radius; }
    // Clamped to at least 0.00001; the scaled size goes to the crowd.
    void SetRadius(float radius);
    float GetHeight() const { return m_Height; }
    void SetHeight(float height);
    const Vector3f& GetVelocity() const { return m_Velocity; }
    void SetVelocity(const Vector3f& velocity);

    // (radius x the larger horizontal lossy scale, height x |lossy scale y|, the same radius).
    Vector3f GetScaledSize() const;
    // -1 while outside the crowd.
    int GetObstacleHandle() const { return m_ObstacleHandle; }

    void OnTransformChanged(int mask);

private:
    void SendPosition();
    void SendShape();

    int m_ObstacleHandle;
    float m_Radius;
    float m_Height;
    Vector3f m_Velocity;
};

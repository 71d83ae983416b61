using System.Runtime.InteropServices;

namespace VornaEngine
{
    // A legacy particle: rotation in degrees, angular velocity in degrees per second.
    public partial struct Particle
    {
        public Vector3 position { get { return m_Position; } set { m_Position = value; } }
        public Vector3 velocity { get { return m_Velocity; } set { m_Velocity = value; } }
        public float energy { get { return m_Energy; } set { m_Energy = value; } }
        public float startEnergy { get { return m_StartEnergy; } set { m_StartEnergy = value; } }
        public float size { get { return m_Size; } set { m_Size = value; } }
        public float rotation { get { return m_Rotation; } set { m_Rotation = value; } }
        public float angularVelocity { get { return m_AngularVelocity; } set { m_AngularVelocity = value; } }
        public Color color { get { return m_Color; } set { m_Color = value; } }
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct InternalEmitParticleArguments
    {
        public Vector3 pos;
        public Vector3 velocity;
        public float size;
        public float energy;
        public Color color;
        public float rotation;
        public float angularVelocity;
    }

    public partial class ParticleEmitter
    {
        public Vector3 worldVelocity
        {
            get { Vector3 v; INTERNAL_get_worldVelocity(out v); return v; }
            set { INTERNAL_set_worldVelocity(ref value); }
        }
        public Vector3 localVelocity
        {
            get { Vector3 v; INTERNAL_get_localVelocity(out v); return v; }
            set { INTERNAL_set_localVelocity(ref value); }
        }
        public Vector3 rndVelocity
        {
            get { Vector3 v; INTERNAL_get_rndVelocity(out v); return v; }
            set { INTERNAL_set_rndVelocity(ref value); }
        }
        public void ClearParticles() { INTERNAL_CALL_ClearParticles(this); }
        public void Emit() { Emit2((int)Random.Range(minEmission, maxEmission)); }
        public void Emit(int count) { Emit2(count); }
        public void Emit(Vector3 pos, Vector3 velocity, float size, float energy, Color color)
        {
            Emit(pos, velocity, size, energy, color, 0, 0);
        }
        public void Emit(Vector3 pos, Vector3 velocity, float size, float energy, Color color, float rotation, float angularVelocity)
        {
            InternalEmitParticleArguments args = new InternalEmitParticleArguments();
            args.pos = pos;
            args.velocity = velocity;
            args.size = size;
            args.energy = energy;
            args.color = color;
            args.rotation = rotation;
            args.angularVelocity = angularVelocity;
            Emit3(ref args);
        }
    }
    public sealed class EllipsoidParticleEmitter : ParticleEmitter {}
    public sealed class MeshParticleEmitter : ParticleEmitter {}

    public sealed partial class ParticleAnimator : Component
    {
        public Vector3 worldRotationAxis
        {
            get { Vector3 v; INTERNAL_get_worldRotationAxis(out v); return v; }
            set { INTERNAL_set_worldRotationAxis(ref value); }
        }
        public Vector3 localRotationAxis
        {
            get { Vector3 v; INTERNAL_get_localRotationAxis(out v); return v; }
            set { INTERNAL_set_localRotationAxis(ref value); }
        }
        public Vector3 rndForce
        {
            get { Vector3 v; INTERNAL_get_rndForce(out v); return v; }
            set { INTERNAL_set_rndForce(ref value); }
        }
        public Vector3 force
        {
            get { Vector3 v; INTERNAL_get_force(out v); return v; }
            set { INTERNAL_set_force(ref value); }
        }
    }
    public sealed partial class ParticleRenderer : Renderer {}
}

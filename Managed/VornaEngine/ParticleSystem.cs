using System.Runtime.InteropServices;

namespace VornaEngine
{
    // One particle of a particle system as scripts read and write it (84 bytes; values unconverted).
    [StructLayout(LayoutKind.Sequential)]
    public struct ParticleSystemParticle
    {
        private Vector3 m_Position, m_Velocity, m_AnimatedVelocity, m_AxisOfRotation;
        private float m_Rotation, m_AngularVelocity, m_Size;
        private Color32 m_Color;
        private uint m_RandomSeed;
        private float m_Lifetime, m_StartLifetime, m_EmitAccumulator0, m_EmitAccumulator1;

        public Vector3 position { get { return m_Position; } set { m_Position = value; } }
        public Vector3 velocity { get { return m_Velocity; } set { m_Velocity = value; } }
        public float lifetime { get { return m_Lifetime; } set { m_Lifetime = value; } }
        public float startLifetime { get { return m_StartLifetime; } set { m_StartLifetime = value; } }
        public float size { get { return m_Size; } set { m_Size = value; } }
        public Vector3 axisOfRotation { get { return m_AxisOfRotation; } set { m_AxisOfRotation = value; } }
        public float rotation { get { return m_Rotation; } set { m_Rotation = value; } }
        public float angularVelocity { get { return m_AngularVelocity; } set { m_AngularVelocity = value; } }
        public Color32 color { get { return m_Color; } set { m_Color = value; } }
        public uint randomSeed { get { return m_RandomSeed; } set { m_RandomSeed = value; } }
    }

    // Each playback call acts on this system only.
    public partial class ParticleSystem
    {
        public Color startColor
        {
            get { Color value; INTERNAL_get_startColor(out value); return value; }
            set { INTERNAL_set_startColor(ref value); }
        }
        public void Simulate(float t) { Internal_Simulate(t, true); }
        public void Simulate(float t, bool restart) { Internal_Simulate(t, restart); }
        public void Play() { Internal_Play(); }
        public void Stop() { Internal_Stop(); }
        public void Pause() { Internal_Pause(); }
        public void Clear() { Internal_Clear(); }
        public bool IsAlive() { return Internal_IsAlive(); }
        public void Emit(int count) { Internal_Emit(count); }
        public void Emit(ParticleSystemParticle particle) { INTERNAL_CALL_Emit(this, ref particle); }
        public void Emit(Vector3 position, Vector3 velocity, float size, float lifetime, Color32 color)
        {
            ParticleSystemParticle particle = new ParticleSystemParticle();
            particle.position = position;
            particle.velocity = velocity;
            particle.lifetime = lifetime;
            particle.startLifetime = lifetime;
            particle.size = size;
            particle.rotation = 0;
            particle.angularVelocity = 0;
            particle.color = color;
            particle.randomSeed = 5;
            Emit(particle);
        }
    }
}

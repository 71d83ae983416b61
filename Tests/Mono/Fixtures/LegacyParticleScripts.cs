// Scripts of the legacy particle binding tests: each answers with a text the native test compares.
using System;
using VornaEngine;

namespace VornaTests
{
    public static class LegacyParticleCalls
    {
        // Three particles of energies 1, 0 and 2 (x 0, 10 and 2; rotation 90 and angular velocity
        // 45 degrees); answers the count and what each kept particle reads back.
        public static string SetEnergies(ParticleEmitter emitter)
        {
            float[] energies = { 1, 0, 2 };
            float[] xs = { 0, 10, 2 };
            Particle[] records = new Particle[3];
            for (int i = 0; i < 3; ++i)
            {
                records[i].position = new Vector3(xs[i], 0, 0);
                records[i].energy = energies[i];
                records[i].startEnergy = 0.5f;
                records[i].size = 1;
                records[i].rotation = 90;
                records[i].angularVelocity = 45;
                records[i].color = new Color(0.5f, 1, 0, 1);
            }
            emitter.particles = records;
            string text = emitter.particleCount + ":";
            foreach (Particle p in emitter.particles)
                text += " x" + p.position.x + " e" + p.energy + "/" + p.startEnergy + " r" + p.rotation.ToString("F3") +
                        " w" + p.angularVelocity.ToString("F3") + " c" + Math.Round(p.color.r * 255, 3);
            return text;
        }
        public static string SetMany(ParticleEmitter emitter, int count)
        {
            Particle[] records = new Particle[count];
            for (int i = 0; i < count; ++i)
                records[i].energy = 1;
            emitter.particles = records;
            return emitter.particleCount.ToString();
        }
        public static string Emit(ParticleEmitter emitter, int count)
        {
            emitter.Emit(count);
            return emitter.particleCount.ToString();
        }
        public static string EmitOne(ParticleEmitter emitter)
        {
            emitter.Emit(new Vector3(1, 2, 3), new Vector3(0, 0, 0), 0.5f, 4, new Color(1, 0, 0, 1), 30, 60);
            Particle p = emitter.particles[emitter.particleCount - 1];
            return p.position.z + " " + p.energy + "/" + p.startEnergy + " " + p.rotation.ToString("F3") + " " +
                   p.angularVelocity.ToString("F3");
        }
        public static string Clamps(ParticleEmitter emitter, ParticleAnimator animator, ParticleRenderer renderer)
        {
            emitter.minSize = -1;
            emitter.angularVelocity = -90;
            emitter.rndAngularVelocity = -3;
            renderer.uvAnimationXTile = 0;
            renderer.uvAnimationCycles = -2;
            animator.autodestruct = true;
            return emitter.minSize + " " + emitter.angularVelocity + " " + emitter.rndAngularVelocity + " " +
                   renderer.uvAnimationXTile + " " + renderer.uvAnimationCycles + " " + animator.autodestruct;
        }
        public static string SetColorAnimation(ParticleAnimator animator, int count)
        {
            try { animator.colorAnimation = count < 0 ? null : new Color[count]; }
            catch (VornaException e) { return "VornaException[" + e.Message + "]"; }
            catch (NullReferenceException e) { return "NullReferenceException[" + e.Message + "]"; }
            return animator.colorAnimation.Length.ToString();
        }
        // Clears the particles, then clears again once the emitter is destroyed.
        public static string ClearThenClearDestroyed(ParticleEmitter emitter)
        {
            emitter.ClearParticles();
            string text = emitter.particleCount.ToString();
            VornaEngine.Object.DestroyImmediate(emitter);
            try { emitter.ClearParticles(); }
            catch (NullReferenceException e) { return text + " NullReferenceException[" + e.Message + "]"; }
            return text + " no exception";
        }
        public static string SetUVTiles(ParticleRenderer renderer, bool none)
        {
            try { renderer.uvTiles = none ? null : new Rect[] { new Rect(0, 0, 0.5f, 0.5f), new Rect(0.5f, 0, 0.5f, 0.5f) }; }
            catch (NullReferenceException e) { return "NullReferenceException[" + e.Message + "] " + renderer.uvTiles.Length; }
            return renderer.uvTiles.Length + " " + renderer.uvTiles[1].x;
        }
    }
}

// Scripts of the particle system binding tests: each answers with a text the native test compares.
using VornaEngine;

namespace VornaTests
{
    public static class ParticleSystemCalls
    {
        // Fills the array (count elements, each with size 77 first) and answers the count returned
        // and every record's size.
        public static string GetParticles(ParticleSystem system, int length)
        {
            ParticleSystemParticle[] records = new ParticleSystemParticle[length];
            for (int i = 0; i < length; ++i)
                records[i].size = 77;
            int n = system.GetParticles(records);
            string text = n + ":";
            foreach (ParticleSystemParticle r in records)
                text += " " + r.size.ToString("R");
            return text;
        }
        // Sets particles of the given lifetimes (start lifetime 3, size i + 1) with the size
        // argument; answers the count and the caller's lifetimes afterwards.
        public static string SetParticles(ParticleSystem system, float[] lifetimes, int size)
        {
            ParticleSystemParticle[] records = new ParticleSystemParticle[lifetimes.Length];
            for (int i = 0; i < records.Length; ++i)
            {
                records[i].lifetime = lifetimes[i];
                records[i].startLifetime = 3;
                records[i].size = i + 1;
            }
            system.SetParticles(records, size);
            string text = system.particleCount + ":";
            foreach (ParticleSystemParticle r in records)
                text += " " + r.lifetime.ToString("R");
            return text;
        }
        public static string SetNoParticles(ParticleSystem system)
        {
            system.SetParticles(null, 0);
            return system.particleCount.ToString();
        }
        static string State(ParticleSystem s) { return s.isPlaying + " " + s.isStopped + " " + s.isPaused + " " + s.particleCount; }
        public static string Simulate(ParticleSystem system, float t, bool restart)
        {
            system.Simulate(t, restart);
            return State(system);
        }
        public static string EmitNone(ParticleSystem system)
        {
            system.Emit(0);
            system.Emit(-3);
            return State(system);
        }
        public static string EmitRecord(ParticleSystem system, float lifetime)
        {
            ParticleSystemParticle p = new ParticleSystemParticle();
            p.lifetime = lifetime;
            p.startLifetime = 3;
            p.size = 2;
            system.Emit(p);
            return system.particleCount.ToString();
        }
        // The value a call reads after the frame's jobs were started.
        public static string Read(ParticleSystem system, string what)
        {
            switch (what)
            {
                case "time": return system.time.ToString("R");
                case "particleCount": return system.particleCount.ToString();
                case "GetParticles": return system.GetParticles(new ParticleSystemParticle[100]).ToString();
                case "isPlaying": return system.isPlaying.ToString();
                case "emissionRate": return system.emissionRate.ToString("R");
            }
            return "unknown " + what;
        }
        public static string Settings(ParticleSystem system)
        {
            system.startSpeed = 2.5f;
            system.startColor = new Color(1, 0.5f, 0, 1);
            system.randomSeed = 4000000000;
            system.loop = false;
            return system.startSpeed.ToString("R") + " " + system.startColor.g.ToString("R") + " " + system.randomSeed +
                   " " + system.loop;
        }
    }
}

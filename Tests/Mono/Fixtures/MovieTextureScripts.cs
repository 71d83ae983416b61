using System;
using VornaEngine;

namespace VornaTests
{
    // A movie texture driven from script.
    public static class MovieTextureCalls
    {
        static string State(MovieTexture m) { return m.isPlaying ? "playing" : "stopped"; }

        // Readiness, then the state after play, pause, play and stop.
        public static string Transport(MovieTexture m)
        {
            string answer = "ready " + m.isReadyToPlay;
            m.Play();
            answer += " | " + State(m);
            m.Pause();
            answer += " " + State(m);
            m.Play();
            answer += " " + State(m);
            m.Stop();
            return answer + " " + State(m);
        }

        public static string Facts(MovieTexture m)
        {
            m.loop = true;
            bool looped = m.loop;
            m.loop = false;
            return looped + " " + m.loop + " " + m.duration.ToString("0.00") + " " + (m.audioClip == null);
        }
    }
}

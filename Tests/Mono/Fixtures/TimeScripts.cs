using System;
using System.Threading;
using VornaEngine;

namespace VornaTests
{
    // Logs which clock each pass sees: inside FixedUpdate the fixed clock is the active one.
    public class ClockProbe : MonoBehaviour
    {
        void FixedUpdate()
        {
            ScriptHooks.Log("F " + (Time.time == Time.fixedTime) + " " + (Time.deltaTime == Time.fixedDeltaTime));
        }
        void Update()
        {
            ScriptHooks.Log("U " + Time.frameCount + " " + (Time.deltaTime == Time.fixedDeltaTime));
        }
    }

    // Each setter followed by its getter, as a script sees the stored value.
    public static class TimeCalls
    {
        public static float FixedDeltaTime(float v) { Time.fixedDeltaTime = v; return Time.fixedDeltaTime; }
        public static float MaximumDeltaTime(float v) { Time.maximumDeltaTime = v; return Time.maximumDeltaTime; }
        public static float TimeScale(float v) { Time.timeScale = v; return Time.timeScale; }
        public static int CaptureFramerate(int v) { Time.captureFramerate = v; return Time.captureFramerate; }
        public static float Now() { return Time.time; }
        public static float SinceLevelLoad() { return Time.timeSinceLevelLoad; }
        public static float Smooth() { return Time.smoothDeltaTime; }
        public static float RealTime() { return Time.realtimeSinceStartup; }
        public static int RenderedFrames() { return Time.renderedFrameCount; }
        // Reads the clock on a thread of its own and returns what it raised.
        public static string TimeOnAnotherThread()
        {
            string result = "no exception";
            Thread t = new Thread(() => {
                try { float unused = Time.time; result = "read " + unused; }
                catch (ArgumentException e) { result = "ArgumentException:" + e.Message; }
            });
            t.Start();
            t.Join();
            return result;
        }
    }
}

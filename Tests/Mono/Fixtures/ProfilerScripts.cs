using System;
using System.Threading;
using VornaEngine;

namespace VornaTests
{
    // The profiler and reproduction calls as scripts make them.
    public static class ProfilerCalls
    {
        static byte[] s_Kept;

        public static string SetLogFile(string path) { Profiler.logFile = path; return Profiler.logFile; }
        public static void AddFrames(string path) { Profiler.AddFramesFromFile(path); }
        public static void Flags(bool enabled, bool binary) { Profiler.enabled = enabled; Profiler.enableBinaryLog = binary; }
        public static string ReadFlags() { return Profiler.enabled + " " + Profiler.enableBinaryLog; }
        // "A" with a null context, "B" without one, each closed again, then "C" with an object.
        public static void Samples(VornaEngine.Object context)
        {
            Profiler.BeginSample("A", null);
            Profiler.EndSample();
            Profiler.BeginSample("B");
            Profiler.EndSample();
            Profiler.BeginSample("C", context);
            Profiler.EndSample();
        }
        public static void EndTwice() { Profiler.EndSample(); Profiler.EndSample(); }
        // Used size before and after 10 MB kept alive, and the heap size after.
        public static string HeapGrowth()
        {
            uint before = Profiler.GetMonoUsedSize();
            s_Kept = new byte[10 * 1024 * 1024];
            for (int i = 0; i < s_Kept.Length; i += 4096)
                s_Kept[i] = 1;
            uint after = Profiler.GetMonoUsedSize();
            return before + " " + after + " " + Profiler.GetMonoHeapSize() + " " + Profiler.usedHeapSize;
        }
        public static void Release() { s_Kept = null; }
        public static void Screenshot() { VornaEngineInternal.Reproduction.CaptureScreenshot(); }
        public static string EnabledOnAnotherThread()
        {
            string result = "no exception";
            Thread t = new Thread(() => {
                try { result = "read " + Profiler.enabled; }
                catch (ArgumentException e) { result = "ArgumentException:" + e.Message; }
            });
            t.Start();
            t.Join();
            return result;
        }
    }
}

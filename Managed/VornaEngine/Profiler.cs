namespace VornaEngine
{
    // Script control of the frame profiler: recording on and off, the log file, custom
    // samples (recorded only while the profiler records the frame) and heap sizes.
    public sealed partial class Profiler
    {
        Profiler() {}
        public static void BeginSample(string name) { BeginSampleOnly(name); }
    }
}

namespace VornaEngineInternal
{
    // The reproduction log's screenshot, for test scripts.
    public sealed partial class Reproduction
    {
        Reproduction() {}
    }
}

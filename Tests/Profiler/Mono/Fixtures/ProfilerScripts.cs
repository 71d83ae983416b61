// Managed code that the profiler tests call: a behaviour-like method, a coroutine,
// a forced collection and an allocation of known size.
using System;
using System.Collections;

namespace VornaProfilerTests
{
    public class Player
    {
        public void Update() { }
    }

    public class Gun
    {
        public IEnumerator Fire()
        {
            yield return null;
        }
    }

    public static class Tools
    {
        public static void Collect()
        {
            GC.Collect();
        }

        public static object Allocate()
        {
            return new byte[1000];
        }
    }
}

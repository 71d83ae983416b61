namespace VornaBenchmarks
{
    public static class Calls
    {
        public static void Empty() {}
    }

    // The behaviour of the coroutine benchmark: coroutines that step once per frame forever.
    public class Ticker : VornaEngine.MonoBehaviour
    {
        public int steps;
        System.Collections.IEnumerator Tick() { while (true) { steps++; yield return null; } }
    }

    // The behaviour of the update-pass benchmark: one field written per call.
    public class Mover : VornaEngine.MonoBehaviour
    {
        public int steps;
        void Update() { steps++; }
    }
}

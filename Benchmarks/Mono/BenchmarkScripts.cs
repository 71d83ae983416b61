namespace VornaBenchmarks
{
    public static class Calls
    {
        public static void Empty() {}
    }

    // The behaviour of the update-pass benchmark: one field written per call.
    public class Mover : VornaEngine.MonoBehaviour
    {
        public int steps;
        void Update() { steps++; }
    }
}

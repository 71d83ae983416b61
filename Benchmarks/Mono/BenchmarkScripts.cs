namespace VornaBenchmarks
{
    public static class Calls
    {
        public static void Empty() {}
    }
}

namespace VornaEngine
{
    // Called once by the native side after the assemblies have loaded, before any script runs.
    internal static class ClassLibraryInitializer
    {
        private static void Init()
        {
            // The culture of number and date formatting in scripts does not follow the machine's.
            System.Threading.Thread.CurrentThread.CurrentCulture = System.Globalization.CultureInfo.InvariantCulture;
        }
    }
}

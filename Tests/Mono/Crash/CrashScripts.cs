using System;

namespace VornaTests
{
    public static class CrashScripts
    {
        // Crashes inside native code called from managed code.
        public static void CallCrashingInternalCall()
        {
            CrashProbe.CrashNative();
        }

        // Fails a runtime assertion inside native code called from managed code.
        public static void CallAssertingInternalCall()
        {
            CrashProbe.AssertInRuntime();
        }

        static object s_Nothing = null;

        // A null reference that managed code catches: the runtime turns the fault into an exception.
        public static int CatchNullReference()
        {
            try
            {
                return s_Nothing.GetHashCode();
            }
            catch (NullReferenceException)
            {
                return 42;
            }
        }
    }
}

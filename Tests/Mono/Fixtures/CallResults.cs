// What a test script's call raised, as the binding tests compare it.
using System;

namespace VornaTests
{
    public static class CallResults
    {
        // "none", or the exception's type name, with ":" and the message for an ArgumentException.
        public static string Raised(Action call)
        {
            try
            {
                call();
                return "none";
            }
            catch (Exception e)
            {
                return e.GetType().Name + (e is ArgumentException ? ":" + e.Message : "");
            }
        }
    }
}

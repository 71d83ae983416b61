using System;
using System.Reflection;
using System.Runtime.CompilerServices;
using VornaEngine;

namespace VornaTests
{
    // An operation handle as scripts use it.
    public static class AsyncOperationCalls
    {
        public static string Priority(AsyncOperation operation, int priority)
        {
            operation.priority = priority;
            return operation.priority.ToString();
        }
        public static string Read(AsyncOperation operation)
        {
            try { return operation.isDone + " " + operation.allowSceneActivation + " " + operation.priority; }
            catch (NullReferenceException e) { return "NullReferenceException:" + e.Message; }
        }
        public static string Destroy(AsyncOperation operation)
        {
            try { operation.InternalDestroy(); return "released"; }
            catch (NullReferenceException e) { return "NullReferenceException:" + e.Message; }
        }
        // A handle of the native operation that nothing keeps, then collections until its
        // finalizer ran.
        public static void Abandon(IntPtr native)
        {
            MakeHandle(native);
            for (int i = 0; i < 3; i++)
            {
                GC.Collect();
                GC.WaitForPendingFinalizers();
            }
        }
        [MethodImpl(MethodImplOptions.NoInlining)]
        static void MakeHandle(IntPtr native)
        {
            AsyncOperation handle = new AsyncOperation();
            typeof(AsyncOperation).GetField("m_Ptr", BindingFlags.NonPublic | BindingFlags.Instance).SetValue(handle, native);
        }
    }
}

using System;
using System.Threading;
using VornaEngine;
using Object = VornaEngine.Object;

namespace VornaTests
{
    public class DebugContext : MonoBehaviour {}

    // Script logging as a script does it; the tests read file and line of these calls.
    public static class DebugCalls
    {
        public static void Level(int level, string message, Object context)
        {
            Debug.Internal_Log(level, message, context);
        }
        public static void LogHere(string message)
        {
            Debug.Log(message);  // the line the test expects: 19
        }
        public static void Warn(object message) { Debug.LogWarning(message); }
        public static void Error(object message, Object context) { Debug.LogError(message, context); }
        public static void Throwing()
        {
            try { throw new InvalidOperationException("script failure"); }
            catch (Exception e) { Debug.LogException(e); }
        }
        public static void Write(string text) { VornaLogWriter.WriteStringToVornaLog(text); }
        public static void OpenLog() { Debug.OpenConsoleFile(); }
        public static string Console(bool visible)
        {
            Debug.developerConsoleVisible = visible;
            Debug.ClearDeveloperConsole();
            return Debug.developerConsoleVisible + " " + Debug.isDebugBuild;
        }
        // Break on this thread, then on a thread of its own; what each raised.
        public static string Breaks()
        {
            string here = Attempt(Debug.Break) + " " + Attempt(Debug.DebugBreak);
            string there = "";
            Thread t = new Thread(() => { there = Attempt(Debug.Break); });
            t.Start();
            t.Join();
            return here + " | " + there;
        }
        // Logs from a thread of its own.
        public static void LogOnAnotherThread(string message)
        {
            Thread t = new Thread(() => { Debug.LogError(message); });
            t.Start();
            t.Join();
        }
        static string Attempt(Action call)
        {
            try { call(); return "returned"; }
            catch (ArgumentException e) { return "ArgumentException:" + e.Message; }
        }
    }
}

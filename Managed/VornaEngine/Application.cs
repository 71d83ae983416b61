using System;
using System.Text;

namespace VornaEngine
{
    public enum RuntimePlatform
    {
        WindowsPlayer = 2,
    }

    // The engine's language numbers (by the user's primary language).
    public enum SystemLanguage
    {
        Afrikaans = 0, Arabic = 1, Basque = 2, Belarusian = 3, Bulgarian = 4, Catalan = 5, Chinese = 6, Czech = 7,
        Danish = 8, Dutch = 9, English = 10, Estonian = 11, Faroese = 12, Finnish = 13, French = 14, German = 15,
        Greek = 16, Hebrew = 17, Hungarian = 18, Icelandic = 19, Indonesian = 20, Italian = 21, Japanese = 22,
        Korean = 23, Latvian = 24, Lithuanian = 25, Norwegian = 26, Polish = 27, Portuguese = 28, Romanian = 29,
        Russian = 30, SerboCroatian = 31, Slovak = 32, Slovenian = 33, Spanish = 34, Swedish = 35, Thai = 36,
        Turkish = 37, Ukrainian = 38, Vietnamese = 39, Unknown = 40,
    }

    public enum NetworkReachability
    {
        NotReachable = 0,
        ReachableViaCarrierDataNetwork = 1,
        ReachableViaLocalAreaNetwork = 2,
    }

    // The background loading thread's priority.
    public enum ThreadPriority
    {
        Low = 0,
        BelowNormal = 1,
        Normal = 2,
        High = 4,
    }

    // Devices the user allows scripts to use (a bit mask).
    public enum UserAuthorization
    {
        WebCam = 1,
        Microphone = 2,
    }

    // The kinds of log entries a log callback receives.
    public enum LogType
    {
        Error = 0,
        Assert = 1,
        Warning = 2,
        Log = 3,
        Exception = 4,
    }

    public sealed partial class Application
    {
        public delegate void LogCallback(string condition, string stackTrace, LogType type);

        static volatile LogCallback s_LogCallback;

        // Entries of the main thread reach the handler; null removes it.
        public static void RegisterLogCallback(LogCallback handler) { SetLogHandler(handler, false); }
        // Entries of every thread reach the handler, on the thread that logged them.
        public static void RegisterLogCallbackThreaded(LogCallback handler) { SetLogHandler(handler, true); }

        static void SetLogHandler(LogCallback handler, bool threaded)
        {
            s_LogCallback = handler;
            SetLogCallbackDefined(handler != null, threaded);
        }

        // Called by the engine for each log entry while a handler is registered.
        static void CallLogCallback(string logString, string stackTrace, LogType type)
        {
            LogCallback handler = s_LogCallback;
            if (handler != null)
                handler(logString, stackTrace, type);
        }

        public static void LoadLevel(int index) { LoadLevelAsync(null, index, false, true); }
        public static void LoadLevel(string name) { LoadLevelAsync(name, -1, false, true); }
        public static void LoadLevelAdditive(int index) { LoadLevelAsync(null, index, true, true); }
        public static void LoadLevelAdditive(string name) { LoadLevelAsync(name, -1, true, true); }
        public static AsyncOperation LoadLevelAsync(int index) { return LoadLevelAsync(null, index, false, false); }
        public static AsyncOperation LoadLevelAsync(string levelName) { return LoadLevelAsync(levelName, -1, false, false); }
        public static AsyncOperation LoadLevelAdditiveAsync(int index) { return LoadLevelAsync(null, index, true, false); }
        public static AsyncOperation LoadLevelAdditiveAsync(string levelName)
        {
            return LoadLevelAsync(levelName, -1, true, false);
        }

        public static float GetStreamProgressForLevel(string levelName) { return GetStreamProgressForLevelByName(levelName); }
        public static bool CanStreamedLevelBeLoaded(string levelName) { return CanStreamedLevelBeLoadedByName(levelName); }

        public static void CaptureScreenshot(string filename) { CaptureScreenshot(filename, 0); }

        // The call's text: the function's name and its arguments, strings quoted.
        public static void ExternalCall(string functionName, params object[] args)
        {
            StringBuilder text = new StringBuilder(functionName);
            text.Append('(');
            for (int i = 0; args != null && i < args.Length; ++i)
            {
                if (i > 0)
                    text.Append(',');
                object arg = args[i];
                if (arg is string)
                    text.Append('"').Append(((string)arg).Replace("\\", "\\\\").Replace("\"", "\\\"")).Append('"');
                else
                    text.Append(arg != null ? Convert.ToString(arg, System.Globalization.CultureInfo.InvariantCulture) : "null");
            }
            text.Append(");");
            Internal_ExternalCall(text.ToString());
        }
    }
}

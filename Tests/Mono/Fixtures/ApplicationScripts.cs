using System;
using System.Collections;
using System.Collections.Generic;
using System.Threading;
using VornaEngine;
using Object = VornaEngine.Object;

namespace VornaTests
{
    // Application calls as scripts make them; each answers a text the tests compare.
    public static class ApplicationCalls
    {
        public static string Levels(string name)
        {
            int count = Application.levelCount;
            return Application.GetStreamProgressForLevel(-1) + " " + Application.GetStreamProgressForLevel(count) + " "
                + Application.GetStreamProgressForLevel(count - 1) + " " + Application.GetStreamProgressForLevel(name) + " "
                + Application.CanStreamedLevelBeLoaded(-1) + " " + Application.CanStreamedLevelBeLoaded(count) + " "
                + Application.CanStreamedLevelBeLoaded(count - 1) + " " + Application.CanStreamedLevelBeLoaded(name);
        }
        public static string LoadByName(string name)
        {
            AsyncOperation operation = Application.LoadLevelAsync(name);
            return operation == null ? "null" : "operation";
        }
        public static string LoadByIndex(int index)
        {
            AsyncOperation operation = Application.LoadLevelAdditiveAsync(index);
            return operation == null ? "null" : "operation";
        }
        public static string Constants()
        {
            return Application.vornaVersion + " " + Application.platform + " " + Application.isEditor + " "
                + Application.isTabhost + " " + Application.internetReachability + " " + Application.webSecurityEnabled
                + " [" + Application.webSecurityHostUrl + "] [" + Application.srcValue + "] [" + Application.absoluteURL
                + "] " + Application.streamedBytes + " " + Application.GetNumericVornaVersion("4.1.3f3");
        }
        public static string Folders()
        {
            return Application.dataPath + "|" + Application.streamingAssetsPath;
        }
        public static int TargetFrameRate(int value) { Application.targetFrameRate = value; return Application.targetFrameRate; }
        public static string LoadingPriority(int value)
        {
            Application.backgroundLoadingPriority = (VornaEngine.ThreadPriority)value;
            return Application.backgroundLoadingPriority.ToString();
        }
        public static string RunInBackground(bool value)
        {
            Application.runInBackground = value;
            return Application.runInBackground.ToString();
        }
        public static bool Quit() { Application.Quit(); return true; }
        public static bool CancelQuit() { Application.CancelQuit(); return true; }
        public static string Authorized()
        {
            AsyncOperation both = Application.RequestUserAuthorization(UserAuthorization.WebCam | UserAuthorization.Microphone);
            return Application.HasUserAuthorization((UserAuthorization)0) + " "
                + Application.HasUserAuthorization(UserAuthorization.WebCam) + " "
                + Application.HasUserAuthorization(UserAuthorization.Microphone) + " "
                + Application.HasUserAuthorization(UserAuthorization.WebCam | UserAuthorization.Microphone) + " "
                + both.isDone + " " + Application.GetUserAuthorizationRequestMode_Internal();
        }
        public static bool Reply(bool granted) { Application.ReplyToUserAuthorizationRequest(granted, false); return true; }
        public static bool ExternalCall() { Application.ExternalCall("Greet", "it's \"here\"", 3); return true; }
        public static bool KeepAlive(Object target) { Application.DontDestroyOnLoad(target); return true; }
        public static bool Suicide(int mode) { Application.CommitSuicide(mode); return true; }
    }

    // Records what a log handler receives: message, stack trace and kind, one text per entry.
    public static class LogCallbackCalls
    {
        static readonly List<string> s_Entries = new List<string>();
        static void Record(string message, string stackTrace, LogType type)
        {
            lock (s_Entries)
                s_Entries.Add(message + "|" + (stackTrace.Contains("LogCallbackCalls") ? "trace" : "[" + stackTrace + "]") + "|" + type);
            // An entry logged from inside the handler is dropped by the log.
            if (message == "nested")
                Debug.Log("logged inside the handler");
        }
        public static bool Register(bool threaded)
        {
            if (threaded)
                Application.RegisterLogCallbackThreaded(Record);
            else
                Application.RegisterLogCallback(Record);
            return true;
        }
        public static bool Unregister() { Application.RegisterLogCallback(null); return true; }
        public static string Entries()
        {
            lock (s_Entries)
            {
                string text = string.Join(";", s_Entries.ToArray());
                s_Entries.Clear();
                return text;
            }
        }
        public static bool LogKinds()
        {
            Debug.Log("log");
            Debug.LogWarning("warning");
            Debug.LogError("error");
            Debug.Log("nested");
            try { throw new InvalidOperationException("thrown"); }
            catch (Exception e) { Debug.LogException(e); }
            return true;
        }
        public static bool LogOnAnotherThread(string message)
        {
            Thread t = new Thread(() => { Debug.LogWarning(message); });
            t.Start();
            t.Join();
            return true;
        }
    }

    // A coroutine that waits for an operation and logs when it goes on.
    public class AuthorizationWaiter : MonoBehaviour
    {
        public IEnumerator Wait(AsyncOperation operation)
        {
            ScriptHooks.Log("waiting " + operation.isDone);
            yield return operation;
            ScriptHooks.Log("resumed " + operation.isDone);
        }
    }
}

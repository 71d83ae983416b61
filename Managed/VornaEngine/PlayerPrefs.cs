using System;

namespace VornaEngine
{
    // Raised when the store refuses a write (the Try forms answer false instead).
    public class PlayerPrefsException : Exception
    {
        public PlayerPrefsException(string error) : base(error) {}
    }

    // The game's persistent preferences; every change is written when it is made.
    public sealed partial class PlayerPrefs
    {
        public static void SetInt(string key, int value)
        {
            if (!TrySetInt(key, value))
                throw new PlayerPrefsException("Could not store preference value");
        }
        public static void SetFloat(string key, float value)
        {
            if (!TrySetFloat(key, value))
                throw new PlayerPrefsException("Could not store preference value");
        }
        public static void SetString(string key, string value)
        {
            if (!TrySetSetString(key, value))
                throw new PlayerPrefsException("Could not store preference value");
        }
        public static int GetInt(string key) { return GetInt(key, 0); }
        public static float GetFloat(string key) { return GetFloat(key, 0f); }
        public static string GetString(string key) { return GetString(key, ""); }
    }
}

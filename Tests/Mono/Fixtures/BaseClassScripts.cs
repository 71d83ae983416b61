// Scripts of the preference and layer binding tests: each answers with a text the native
// test compares, exceptions as "<class>:<message>".
using System;
using VornaEngine;

namespace VornaTests
{
    public static class BaseClassCalls
    {
        delegate string Step();

        static string Try(Step step)
        {
            try { return step(); }
            catch (ArgumentException e) { return "ArgumentException:" + e.Message; }
            catch (PlayerPrefsException e) { return "PlayerPrefsException:" + e.Message; }
            catch (NullReferenceException e) { return "NullReferenceException:" + e.Message; }
        }

        public static string SetAndGetInt(string key, int value)
        {
            return Try(() => PlayerPrefs.TrySetInt(key, value) + " " + PlayerPrefs.GetInt(key, -1) + " " + PlayerPrefs.HasKey(key));
        }
        public static string SetInt(string key, int value) { return Try(() => { PlayerPrefs.SetInt(key, value); return "ok"; }); }
        public static string Kinds()
        {
            return Try(() => PlayerPrefs.TrySetFloat("f", 2.5f) + " " + PlayerPrefs.TrySetSetString("s", "tea") + " " +
                              PlayerPrefs.GetFloat("f", 0f) + " " + PlayerPrefs.GetString("s", "none") + " " +
                              PlayerPrefs.GetString("f", "none") + " " + PlayerPrefs.GetInt("s", 7));
        }
        public static string MissingString(string defaultValue)
        {
            return Try(() => { string s = PlayerPrefs.GetString("missing", defaultValue); return s == null ? "null" : "'" + s + "'"; });
        }
        public static string DeleteAndSave()
        {
            return Try(() => {
                PlayerPrefs.TrySetInt("a", 1); PlayerPrefs.TrySetInt("b", 2);
                PlayerPrefs.Save();
                string afterSave = PlayerPrefs.GetInt("a", 0) + " " + PlayerPrefs.GetInt("b", 0);
                PlayerPrefs.DeleteKey("a");
                string afterDelete = PlayerPrefs.HasKey("a") + " " + PlayerPrefs.HasKey("b");
                PlayerPrefs.DeleteAll();
                return afterSave + " " + afterDelete + " " + PlayerPrefs.HasKey("b");
            });
        }
        public static string SetOnAnotherThread()
        {
            string result = "none";
            System.Threading.Thread t = new System.Threading.Thread(() => {
                try { result = PlayerPrefs.TrySetInt("x", 1).ToString(); }
                catch (ArgumentException e) { result = "ArgumentException:" + e.Message; }
            });
            t.Start();
            t.Join();
            return result;
        }

        public static string LayerToName(int layer) { return Try(() => "'" + LayerMask.LayerToName(layer) + "'"); }
        public static int NameToLayer(string name) { return LayerMask.NameToLayer(name); }
    }
}

// Scripts of the preference and layer binding tests: each answers with a text the native
// test compares, exceptions as "<class>:<message>".
using System;
using VornaEngine;
using Object = VornaEngine.Object;

namespace VornaTests
{
    public static class BaseClassCalls
    {
        public static string ObsoleteAudioSource(AudioSource source)
        {
            float min = source.minVolume;
            source.minVolume = 1;
            float max = source.maxVolume;
            source.maxVolume = 1;
            float before = source.rolloffFactor;
            source.rolloffFactor = 2;
            return min + " " + max + " " + before + " " + source.rolloffFactor;
        }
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

        static string Name(Object o) { return (object)o == null ? "null" : o.GetType().Name + " " + o.GetInstanceID(); }
        static string Names(Object[] objects)
        {
            if (objects == null)
                return "null";
            string text = objects.GetType().GetElementType().Name + "[" + objects.Length + "]";
            foreach (Object o in objects)
                text += " " + Name(o);
            return text;
        }

        public static string Load(string path, Type type) { return Try(() => Name(Resources.Load(path, type))); }
        public static string LoadAll(string path, Type type) { return Try(() => Names(Resources.LoadAll(path, type))); }
        public static string LoadTexture(string path) { return Try(() => Name(Resources.Load<Texture2D>(path))); }
        public static string LoadAllTextures(string path) { return Try(() => Resources.LoadAll<Texture2D>(path).Length.ToString()); }
        public static string Builtin(Type type, string path) { return Try(() => Name(Resources.GetBuiltinResource(type, path))); }
        public static string AtPath(string path) { return Try(() => Name(Resources.LoadAssetAtPath(path, typeof(Object)))); }
        public static string Unload(Object asset) { return Try(() => { Resources.UnloadAsset(asset); return "ok"; }); }
        public static AsyncOperation UnloadUnused() { return Resources.UnloadUnusedAssets(); }
        public static string OfTypeAll(Type type) { return Try(() => Names(Resources.FindObjectsOfTypeAll(type))); }

        public static string FromMemory(byte[] data)
        {
            return Try(() => {
                AssetBundleCreateRequest request = AssetBundle.CreateFromMemory(data);
                return request == null ? "null" : "request " + request.isDone + " " + Name(request.assetBundle);
            });
        }
        public static string FromFile(string path) { return Try(() => Name(AssetBundle.CreateFromFile(path))); }
        public static string Bundle(AssetBundle bundle, string name, Type type)
        {
            return Try(() => bundle.Contains(name) + " " + Name(bundle.mainAsset)) + " | " +
                   Try(() => Name(bundle.Load(name, type))) + " | " + Try(() => Names(bundle.LoadAll(type)));
        }
        public static AssetBundleRequest LoadAsync(AssetBundle bundle, string name, Type type) { return bundle.LoadAsync(name, type); }
        public static string UnloadBundle(AssetBundle bundle, bool all) { return Try(() => { bundle.Unload(all); return "ok"; }); }
        public static string SetDirty(ScriptableObject asset) { return Try(() => { asset.SetDirty(); return "ok"; }); }
        public static string SetDirtyOfNew(string name)
        {
            return Try(() => {
                ScriptableObject asset = ScriptableObject.CreateInstance(name);
                asset.SetDirty();
                return "ok " + asset.GetInstanceID();
            });
        }
        public static string MemorySize(Object o) { return Try(() => Profiler.GetRuntimeMemorySize(o).ToString()); }
        public static string CreateByName(string name) { return Try(() => Name(ScriptableObject.CreateInstance(name))); }
        public static string CreateByType(Type type) { return Try(() => Name(ScriptableObject.CreateInstance(type))); }

        public static string Text(TextAsset asset) { return Try(() => asset.text.Length + " '" + asset.text + "'"); }
        public static string Bytes(TextAsset asset)
        {
            return Try(() => {
                byte[] bytes = asset.bytes;
                string text = bytes.Length.ToString();
                foreach (byte b in bytes)
                    text += " " + b;
                return text;
            });
        }

        public static string LayerToName(int layer) { return Try(() => "'" + LayerMask.LayerToName(layer) + "'"); }
        public static int NameToLayer(string name) { return LayerMask.NameToLayer(name); }
    }
}

namespace VornaTests
{
    public static class SystemInfoCalls
    {
        public static string Graphics()
        {
            return SystemInfo.graphicsDeviceName + "|" + SystemInfo.graphicsDeviceVendor + "|" + SystemInfo.graphicsDeviceVersion +
                   "|" + SystemInfo.graphicsDeviceID + " " + SystemInfo.graphicsDeviceVendorID + " " + SystemInfo.graphicsShaderLevel +
                   " " + SystemInfo.graphicsMemorySize + " " + SystemInfo.maxTextureSize + " " + SystemInfo.npotSupport +
                   " " + SystemInfo.graphicsPixelFillrate;
        }
        public static string Support()
        {
            return SystemInfo.supportsShadows + " " + SystemInfo.supportsRenderTextures + " " + SystemInfo.supportsImageEffects +
                   " " + SystemInfo.supports3DTextures + " " + SystemInfo.supportsComputeShaders + " " + SystemInfo.supportsInstancing +
                   " " + SystemInfo.supportedRenderTargetCount + " " + SystemInfo.supportsVertexPrograms;
        }
        public static bool Format(int format) { return SystemInfo.SupportsRenderTextureFormat(format); }
        public static string Device()
        {
            return SystemInfo.deviceType + " " + SystemInfo.supportsAccelerometer + " " + SystemInfo.supportsGyroscope + " " +
                   SystemInfo.supportsLocationService + " " + SystemInfo.supportsVibration;
        }
        public static string Machine()
        {
            return SystemInfo.operatingSystem + "|" + SystemInfo.processorType + "|" + SystemInfo.processorCount + "|" +
                   SystemInfo.systemMemorySize + "|" + SystemInfo.deviceUniqueIdentifier + "|" + SystemInfo.deviceName + "|" +
                   SystemInfo.deviceModel;
        }
    }
}

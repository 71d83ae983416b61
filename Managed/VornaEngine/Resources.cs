using System;

namespace VornaEngine
{
    // The assets of the game's Resources folders, built-in resources and unloading.
    public sealed partial class Resources
    {
        public static Object Load(string path) { return Load(path, typeof(Object)); }
        public static T Load<T>(string path) where T : Object { return (T)Load(path, typeof(T)); }
        public static Object[] LoadAll(string path) { return LoadAll(path, typeof(Object)); }
        public static T[] LoadAll<T>(string path) where T : Object
        {
            Object[] found = LoadAll(path, typeof(T));
            T[] typed = new T[found.Length];
            for (int i = 0; i < found.Length; i++)
                typed[i] = (T)found[i];
            return typed;
        }
    }

    public sealed partial class AssetBundle : Object {}

    public partial class TextAsset : Object {}
}

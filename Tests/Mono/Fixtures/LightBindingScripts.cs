// Scripts of the light binding tests: each answers with a text the native test compares.
using VornaEngine;

namespace VornaTests
{
    public static class LightCalls
    {
        // "<count>: <id> <id> ..." of Light.GetLights(type, layer).
        public static string GetLights(int type, int layer)
        {
            Light[] lights = Light.GetLights(type, layer);
            string text = lights.Length.ToString() + ":";
            foreach (Light light in lights)
                text += " " + light.GetType().Name + " " + light.GetInstanceID();
            return text;
        }
    }
}

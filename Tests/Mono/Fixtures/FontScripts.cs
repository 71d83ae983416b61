using VornaEngine;

namespace VornaTests
{
    // Counts the glyph-texture rebuild notifications a font sends its script object.
    public static class FontCalls
    {
        static int s_Rebuilt;

        public static string Watch(Font font)
        {
            s_Rebuilt = 0;
            font.textureRebuildCallback += () => s_Rebuilt++;
            return "watching";
        }

        public static string Rebuilt() { return s_Rebuilt.ToString(); }
    }
}

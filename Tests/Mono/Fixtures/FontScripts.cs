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

namespace VornaTests
{
    public static class FontBindingCalls
    {
        static string Info(CharacterInfo info)
        {
            return info.index + " " + info.uv.x + "," + info.uv.width + " " + info.vert.height + " " + info.width + " " +
                   info.size + " " + info.style + " " + info.flipped;
        }

        // The glyph of ch at the size, or "missing" with what the record kept.
        public static string Glyph(Font font, int ch, int size)
        {
            CharacterInfo info = new CharacterInfo();
            info.index = 99;
            if (!font.GetCharacterInfo((char)ch, out info, size))
                return "missing " + info.index;
            return Info(info);
        }
        public static string Request(Font font, string text, int size)
        {
            font.RequestCharactersInTexture(text, size);
            return "requested";
        }
        public static string Has(Font font, int ch) { return font.HasCharacter((char)ch).ToString(); }

        // Records (index, uv x) set and read back.
        public static string SetRecords(Font font, int[] indices)
        {
            if (indices == null)
            {
                font.characterInfo = null;
                return font.characterInfo.Length.ToString();
            }
            CharacterInfo[] infos = new CharacterInfo[indices.Length];
            for (int i = 0; i < indices.Length; ++i)
            {
                infos[i].index = indices[i];
                infos[i].uv = new Rect(i, 0.5f, 0.25f, 1);
                infos[i].vert = new Rect(0, 0, 8, -10);
                infos[i].width = 9 + i;
                infos[i].flipped = i == 1;
            }
            font.characterInfo = infos;
            string text = "";
            foreach (CharacterInfo info in font.characterInfo)
                text += (text.Length == 0 ? "" : " | ") + Info(info);
            return text;
        }

        public static string Names(Font font, string[] names)
        {
            font.fontNames = names;
            return string.Join(",", font.fontNames);
        }
        public static string Material(Font font, Material material)
        {
            font.material = material;
            string text = (font.material == material).ToString();
            font.material = null;
            return text + " " + (font.material == null);
        }
    }
}

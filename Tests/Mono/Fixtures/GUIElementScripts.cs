// Scripts of the GUI element, font and text mesh binding tests: each answers a text the native
// test compares.
using System;
using VornaEngine;

namespace VornaTests
{
    public static class GUIElementCalls
    {
        // Hits of the points (x0, y0, x1, y1, ...) against the element, without a camera.
        public static string HitTest(GUIElement element, float[] points)
        {
            string text = "";
            for (int i = 0; i + 1 < points.Length; i += 2)
                text += element.HitTest(new Vector3(points[i], points[i + 1], 0)) ? "1" : "0";
            Rect r = element.GetScreenRect();
            return text + " " + r.x + "," + r.y + "," + r.width + "," + r.height;
        }
        public static string HitTestWithCamera(GUIElement element, Camera camera, float x, float y)
        {
            return element.HitTest(new Vector3(x, y, 0), camera) + " " + element.GetScreenRect(camera).x;
        }
        // The name of the element the layer finds at (x, y), or "none".
        public static string LayerHit(GUILayer layer, float x, float y)
        {
            GUIElement hit = layer.HitTest(new Vector3(x, y, 0));
            return hit == null ? "none" : hit.name;
        }

        public static string Texture(GUITexture texture, Texture image)
        {
            texture.pixelInset = new Rect(1, 2, 3, 4);
            texture.color = new Color(0.5f, 0.25f, 1, 1);
            texture.texture = image;
            Rect r = texture.pixelInset;
            return r.x + "," + r.height + " " + texture.color.g + " " + (texture.texture == image);
        }

        // The border crosses by value: a read gives a new RectOffset, a change to it reaches the
        // texture only when it is set back.
        public static string Border(GUITexture texture)
        {
            texture.border = new RectOffset(1, -2, 3, 4);
            RectOffset read = texture.border;
            read.left = 9;
            RectOffset again = texture.border;
            return read.left + " " + again.left + "," + again.right + "," + again.top + "," + again.bottom + " " +
                   (read == again);
        }

        public static void SetBorder(GUITexture texture, RectOffset border) { texture.border = border; }

        public static string Text(GUIText text, Font font)
        {
            text.text = "Hello";
            text.alignment = (TextAlignment)65537;
            text.anchor = (TextAnchor)(-1);
            text.pixelOffset = new Vector2(3, -4);
            text.lineSpacing = 2.5f;
            text.tabSize = 8;
            text.fontSize = 12;
            text.fontStyle = FontStyle.Italic;
            text.richText = false;
            text.font = font;
            string answer = text.text + " " + (int)text.alignment + " " + (int)text.anchor + " " + text.pixelOffset.y + " " +
                            text.lineSpacing + " " + text.tabSize + " " + text.fontSize + " " + text.fontStyle + " " +
                            text.richText + " " + (text.font == font);
            text.text = null;
            return answer + " [" + text.text + "]";
        }

        // The text's material read twice and changed through the copy.
        public static string Material(GUIText text, Material shared)
        {
            text.material = shared;
            Material first = text.material;
            Material second = text.material;
            first.renderQueue = 1234;
            return (first == second) + " " + (first == shared) + " " + shared.renderQueue + " " + second.renderQueue;
        }

        public static string TextMeshSet(TextMesh mesh, string value)
        {
            mesh.text = value;
            return "[" + mesh.text + "]";
        }
        public static string TextMeshSettings(TextMesh mesh, Font font)
        {
            mesh.anchor = (TextAnchor)65538;
            mesh.alignment = TextAlignment.Right;
            mesh.offsetZ = 2;
            mesh.characterSize = 0.5f;
            mesh.lineSpacing = 3;
            mesh.tabSize = 6;
            mesh.fontSize = 20;
            mesh.fontStyle = FontStyle.Bold;
            mesh.richText = false;
            string builtin = mesh.font == null ? "none" : mesh.font.name;
            mesh.font = font;
            return (int)mesh.anchor + " " + mesh.alignment + " " + mesh.offsetZ + " " + mesh.characterSize + " " +
                   mesh.lineSpacing + " " + mesh.tabSize + " " + mesh.fontSize + " " + mesh.fontStyle + " " +
                   mesh.richText + " " + builtin + " " + (mesh.font == font);
        }
    }
}

namespace VornaEngine
{
    // A screen-space element drawn by the cameras' GUI layers.
    public partial class GUIElement : Behaviour
    {
        // Whether the screen position lies on the element, in the camera's viewport (the whole
        // screen without a camera).
        public bool HitTest(Vector3 screenPosition, Camera camera) { return INTERNAL_CALL_HitTest(ref screenPosition, camera); }
        public bool HitTest(Vector3 screenPosition) { return INTERNAL_CALL_HitTest(ref screenPosition, null); }
        public Rect GetScreenRect() { return GetScreenRect(null); }
    }

    public sealed partial class GUITexture : GUIElement
    {
        public Color color
        {
            get { Color c; INTERNAL_get_color(out c); return c; }
            set { INTERNAL_set_color(ref value); }
        }
        public Rect pixelInset
        {
            get { Rect r; INTERNAL_get_pixelInset(out r); return r; }
            set { INTERNAL_set_pixelInset(ref value); }
        }
    }

    public sealed partial class GUIText : GUIElement
    {
        public Vector2 pixelOffset
        {
            get { Vector2 p; Internal_GetPixelOffset(out p); return p; }
            set { INTERNAL_CALL_Internal_SetPixelOffset(ref value); }
        }
    }

    // On a camera's game object: draws the GUI elements and finds the one under a screen point.
    public sealed partial class GUILayer : Behaviour
    {
        public GUIElement HitTest(Vector3 screenPosition) { return INTERNAL_CALL_HitTest(ref screenPosition); }
    }

    // A text shown as a mesh in the scene.
    public sealed partial class TextMesh : Component {}

    public sealed partial class Font
    {
        public void RequestCharactersInTexture(string characters) { RequestCharactersInTexture(characters, 0, FontStyle.Normal); }
        public void RequestCharactersInTexture(string characters, int size) { RequestCharactersInTexture(characters, size, FontStyle.Normal); }
        public bool GetCharacterInfo(char ch, out CharacterInfo info) { return GetCharacterInfo(ch, out info, 0, FontStyle.Normal); }
        public bool GetCharacterInfo(char ch, out CharacterInfo info, int size) { return GetCharacterInfo(ch, out info, size, FontStyle.Normal); }
    }
}

namespace VornaEngine
{
    public enum CursorMode
    {
        Auto = 0,          // a hardware cursor made from the texture
        ForceSoftware = 1, // the engine draws the texture at the mouse position
    }

    // The mouse cursor's picture: a texture and its hotspot in pixels from the top-left corner;
    // a null texture brings the default cursor back.
    public sealed partial class Cursor
    {
        public static void SetCursor(Texture2D texture, Vector2 hotspot, CursorMode cursorMode)
        {
            INTERNAL_CALL_SetCursor(texture, ref hotspot, cursorMode);
        }
    }
}

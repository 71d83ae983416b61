using System;
using System.Runtime.InteropServices;

namespace VornaEngine
{
    public enum ImagePosition { ImageLeft = 0, ImageAbove = 1, ImageOnly = 2, TextOnly = 3 }
    public enum TextClipping { Overflow = 0, Clip = 1 }
    [Flags]
    public enum EventModifiers { None = 0, Shift = 1, Control = 2, Alt = 4, Command = 8, Numeric = 16, CapsLock = 32, FunctionKey = 64 }

    // A control's content: text, image and tooltip. The native side reads the three fields in
    // this order.
    [StructLayout(LayoutKind.Sequential)]
    public class GUIContent
    {
        internal string m_Text = "";
        internal Texture m_Image;
        internal string m_Tooltip = "";

        public GUIContent() {}
        public GUIContent(string text) { m_Text = text; }
        public GUIContent(Texture image) { m_Image = image; }
        public GUIContent(string text, string tooltip) { m_Text = text; m_Tooltip = tooltip; }
        public GUIContent(string text, Texture image) { m_Text = text; m_Image = image; }
        public GUIContent(GUIContent src) { m_Text = src.m_Text; m_Image = src.m_Image; m_Tooltip = src.m_Tooltip; }

        public string text { get { return m_Text; } set { m_Text = value; } }
        public Texture image { get { return m_Image; } set { m_Image = value; } }
        public string tooltip { get { return m_Tooltip; } set { m_Tooltip = value; } }

        public static GUIContent none = new GUIContent("");

        static readonly GUIContent s_Text = new GUIContent();
        internal static GUIContent Temp(string t)
        {
            s_Text.m_Text = t;
            s_Text.m_Image = null;
            s_Text.m_Tooltip = "";
            return s_Text;
        }
    }

    // The draw arguments crossing to the native style (sequential, the style's address first).
    [StructLayout(LayoutKind.Sequential)]
    public struct Internal_DrawArguments
    {
        public IntPtr target;
        public Rect position;
        public int isHover, isActive, on, hasKeyboardFocus;
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct Internal_DrawWithTextSelectionArguments
    {
        public IntPtr target;
        public Rect position;
        public int firstPos, lastPos;
        public Color cursorColor, selectionColor;
        public int isHover, isActive, on, hasKeyboardFocus, drawSelectionAsComposition;
    }

    // A style state: its own native record, or a view of one inside a style (kept alive by it).
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class GUIStyleState
    {
        internal IntPtr m_Ptr;
        readonly GUIStyle m_SourceStyle;

        public GUIStyleState() { Init(); }
        internal GUIStyleState(GUIStyle sourceStyle, IntPtr source) { m_SourceStyle = sourceStyle; m_Ptr = source; }
        ~GUIStyleState() { if (m_SourceStyle == null) Cleanup(); }

        public Color textColor
        {
            get { Color c; INTERNAL_get_textColor(out c); return c; }
            set { INTERNAL_set_textColor(ref value); }
        }
    }

    // Four insets: its own native record, or a view of one inside a style (kept alive by it).
    [StructLayout(LayoutKind.Sequential)]
    public partial class RectOffset
    {
        internal IntPtr m_Ptr;
        readonly GUIStyle m_SourceStyle;

        public RectOffset() { Init(); }
        public RectOffset(int left, int right, int top, int bottom)
        {
            Init();
            this.left = left; this.right = right; this.top = top; this.bottom = bottom;
        }
        internal RectOffset(GUIStyle sourceStyle, IntPtr source) { m_SourceStyle = sourceStyle; m_Ptr = source; }
        ~RectOffset() { if (m_SourceStyle == null) Cleanup(); }

        public Rect Add(Rect rect) { Rect result; INTERNAL_CALL_Add(ref rect, out result); return result; }
        public Rect Remove(Rect rect) { Rect result; INTERNAL_CALL_Remove(ref rect, out result); return result; }
    }

    public sealed partial class GUIStyle
    {
        GUIStyleState[] m_States = new GUIStyleState[8];
        RectOffset[] m_Offsets = new RectOffset[4];
        static GUIStyle s_None;

        public GUIStyle(GUIStyle other) { InitCopy(other); }

        GUIStyleState State(int index)
        {
            if (m_States[index] == null)
                m_States[index] = new GUIStyleState(this, GetStyleStatePtr(index));
            return m_States[index];
        }
        RectOffset Offset(int index)
        {
            if (m_Offsets[index] == null)
                m_Offsets[index] = new RectOffset(this, GetRectOffsetPtr(index));
            return m_Offsets[index];
        }

        public GUIStyleState normal { get { return State(0); } set { AssignStyleState(0, value.m_Ptr); } }
        public GUIStyleState hover { get { return State(1); } set { AssignStyleState(1, value.m_Ptr); } }
        public GUIStyleState active { get { return State(2); } set { AssignStyleState(2, value.m_Ptr); } }
        public GUIStyleState focused { get { return State(3); } set { AssignStyleState(3, value.m_Ptr); } }
        public GUIStyleState onNormal { get { return State(4); } set { AssignStyleState(4, value.m_Ptr); } }
        public GUIStyleState onHover { get { return State(5); } set { AssignStyleState(5, value.m_Ptr); } }
        public GUIStyleState onActive { get { return State(6); } set { AssignStyleState(6, value.m_Ptr); } }
        public GUIStyleState onFocused { get { return State(7); } set { AssignStyleState(7, value.m_Ptr); } }
        public RectOffset border { get { return Offset(0); } set { AssignRectOffset(0, value.m_Ptr); } }
        public RectOffset margin { get { return Offset(1); } set { AssignRectOffset(1, value.m_Ptr); } }
        public RectOffset padding { get { return Offset(2); } set { AssignRectOffset(2, value.m_Ptr); } }
        public RectOffset overflow { get { return Offset(3); } set { AssignRectOffset(3, value.m_Ptr); } }

        public Vector2 contentOffset
        {
            get { Vector2 v; INTERNAL_get_contentOffset(out v); return v; }
            set { INTERNAL_set_contentOffset(ref value); }
        }
        internal Vector2 Internal_clipOffset
        {
            get { Vector2 v; INTERNAL_get_Internal_clipOffset(out v); return v; }
            set { INTERNAL_set_Internal_clipOffset(ref value); }
        }
        public float lineHeight { get { return Internal_GetLineHeight(m_Ptr); } }

        public static GUIStyle none { get { if (s_None == null) s_None = new GUIStyle(); return s_None; } }

        public void Draw(Rect position, GUIContent content, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
        {
            Internal_DrawArguments a = new Internal_DrawArguments();
            a.target = m_Ptr;
            a.position = position;
            a.isHover = isHover ? 1 : 0;
            a.isActive = isActive ? 1 : 0;
            a.on = on ? 1 : 0;
            a.hasKeyboardFocus = hasKeyboardFocus ? 1 : 0;
            Internal_Draw(content, ref a);
        }
        public void Draw(Rect position, string text, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
        {
            Draw(position, GUIContent.Temp(text), isHover, isActive, on, hasKeyboardFocus);
        }
        public void Draw(Rect position, GUIContent content, int controlID, bool on)
        {
            INTERNAL_CALL_Internal_Draw2(m_Ptr, ref position, content, controlID, on);
        }
        public void DrawCursor(Rect position, GUIContent content, int controlID, int character)
        {
            Color cursor = GUI.skin != null ? GUI.skin.settings.cursorColor : new Color(1f, 1f, 1f, 1f);
            INTERNAL_CALL_Internal_DrawCursor(m_Ptr, ref position, content, character, ref cursor);
        }
        public Vector2 CalcSize(GUIContent content) { Vector2 size; Internal_CalcSize(m_Ptr, content, out size); return size; }
        public float CalcHeight(GUIContent content, float width) { return Internal_CalcHeight(m_Ptr, content, width); }
        public void CalcMinMaxWidth(GUIContent content, out float minWidth, out float maxWidth)
        {
            Internal_CalcMinMaxWidth(m_Ptr, content, out minWidth, out maxWidth);
        }
        public Vector2 GetCursorPixelPosition(Rect position, GUIContent content, int cursorStringIndex)
        {
            Vector2 result;
            INTERNAL_CALL_Internal_GetCursorPixelPosition(m_Ptr, ref position, content, cursorStringIndex, out result);
            return result;
        }
        public int GetCursorStringIndex(Rect position, GUIContent content, Vector2 cursorPixelPosition)
        {
            return INTERNAL_CALL_Internal_GetCursorStringIndex(m_Ptr, ref position, content, ref cursorPixelPosition);
        }

        public static implicit operator GUIStyle(string name)
        {
            GUISkin skin = GUI.skin;
            return skin != null ? skin.GetStyle(name) : none;
        }
    }

    [Serializable]
    public sealed partial class GUISettings
    {
        [SerializeField] bool m_DoubleClickSelectsWord = true;
        [SerializeField] bool m_TripleClickSelectsLine = true;
        [SerializeField] Color m_CursorColor = new Color(1f, 1f, 1f, 1f);
        [SerializeField] float m_CursorFlashSpeed = -1;
        [SerializeField] Color m_SelectionColor = new Color(0.5f, 0.5f, 1f, 1f);

        public bool doubleClickSelectsWord { get { return m_DoubleClickSelectsWord; } set { m_DoubleClickSelectsWord = value; } }
        public bool tripleClickSelectsLine { get { return m_TripleClickSelectsLine; } set { m_TripleClickSelectsLine = value; } }
        public Color cursorColor { get { return m_CursorColor; } set { m_CursorColor = value; } }
        // A negative speed takes the system's caret blink time.
        public float cursorFlashSpeed
        {
            get { return m_CursorFlashSpeed >= 0 ? m_CursorFlashSpeed : Internal_GetCursorFlashSpeed(); }
            set { m_CursorFlashSpeed = value; }
        }
        public Color selectionColor { get { return m_SelectionColor; } set { m_SelectionColor = value; } }
    }

    // A set of styles for the controls; the game's default is the built-in "GameSkin".
    public sealed class GUISkin : ScriptableObject
    {
        [SerializeField] Font m_Font;
        [SerializeField] GUIStyle m_box = new GUIStyle();
        [SerializeField] GUIStyle m_button = new GUIStyle();
        [SerializeField] GUIStyle m_toggle = new GUIStyle();
        [SerializeField] GUIStyle m_label = new GUIStyle();
        [SerializeField] GUIStyle m_window = new GUIStyle();
        [SerializeField] GUIStyle[] m_CustomStyles = new GUIStyle[0];
        [SerializeField] GUISettings m_Settings = new GUISettings();

        public Font font { get { return m_Font; } set { m_Font = value; if (GUI.skin == this) GUIStyle.SetDefaultFont(value); } }
        public GUIStyle box { get { return m_box; } set { m_box = value; } }
        public GUIStyle button { get { return m_button; } set { m_button = value; } }
        public GUIStyle toggle { get { return m_toggle; } set { m_toggle = value; } }
        public GUIStyle label { get { return m_label; } set { m_label = value; } }
        public GUIStyle window { get { return m_window; } set { m_window = value; } }
        public GUIStyle[] customStyles { get { return m_CustomStyles; } set { m_CustomStyles = value; } }
        public GUISettings settings { get { return m_Settings; } }

        // The named style: a built-in control's or a custom one; none (with an error) otherwise.
        public GUIStyle GetStyle(string styleName)
        {
            switch (styleName)
            {
                case "box": return m_box;
                case "button": return m_button;
                case "toggle": return m_toggle;
                case "label": return m_label;
                case "window": return m_window;
            }
            if (m_CustomStyles != null)
                foreach (GUIStyle style in m_CustomStyles)
                    if (style != null && style.name == styleName)
                        return style;
            Debug.LogError("Unable to find style '" + styleName + "' in skin '" + name + "'");
            return GUIStyle.none;
        }

        internal void MakeCurrent() { GUIStyle.SetDefaultFont(m_Font); }
    }

    public partial class GUI
    {
        public delegate void WindowFunction(int id);
        static GUISkin s_Skin;
        static bool s_GameSkinLookedUp;

        // The skin controls use when given no style; the game skin until a script sets another.
        public static GUISkin skin
        {
            get
            {
                // The game skin is looked up once: a missing one would be reported for every control.
                if (s_Skin == null && !s_GameSkinLookedUp)
                {
                    s_GameSkinLookedUp = true;
                    s_Skin = GUIUtility.Internal_LoadSkin(0) as GUISkin;
                }
                return s_Skin;
            }
            set
            {
                s_Skin = value;
                if (value != null)
                    value.MakeCurrent();
            }
        }

        public static Color color { get { Color c; INTERNAL_get_color(out c); return c; } set { INTERNAL_set_color(ref value); } }
        public static Color backgroundColor
        {
            get { Color c; INTERNAL_get_backgroundColor(out c); return c; }
            set { INTERNAL_set_backgroundColor(ref value); }
        }
        public static Color contentColor
        {
            get { Color c; INTERNAL_get_contentColor(out c); return c; }
            set { INTERNAL_set_contentColor(ref value); }
        }
        public static string tooltip
        {
            get { string t = Internal_GetTooltip(); return t != null ? t : ""; }
            set { Internal_SetTooltip(value); }
        }

        static GUIStyle SkinStyle(GUIStyle fromSkin) { return fromSkin != null ? fromSkin : GUIStyle.none; }

        public static void Label(Rect position, string text) { Label(position, GUIContent.Temp(text), SkinStyle(skin != null ? skin.label : null)); }
        public static void Label(Rect position, GUIContent content, GUIStyle style) { INTERNAL_CALL_DoLabel(ref position, content, style.m_Ptr); }
        public static void Box(Rect position, string text) { Box(position, GUIContent.Temp(text), SkinStyle(skin != null ? skin.box : null)); }
        public static void Box(Rect position, GUIContent content, GUIStyle style)
        {
            int id = GUIUtility.GetControlID(FocusType.Passive);
            if (Event.current != null && Event.current.type == EventType.Repaint)
                style.Draw(position, content, id, false);
        }
        public static bool Button(Rect position, string text) { return Button(position, GUIContent.Temp(text), SkinStyle(skin != null ? skin.button : null)); }
        public static bool Button(Rect position, GUIContent content, GUIStyle style) { return INTERNAL_CALL_DoButton(ref position, content, style.m_Ptr); }
        public static bool Toggle(Rect position, bool value, string text) { return Toggle(position, value, GUIContent.Temp(text), SkinStyle(skin != null ? skin.toggle : null)); }
        public static bool Toggle(Rect position, bool value, GUIContent content, GUIStyle style)
        {
            int id = GUIUtility.GetControlID(s_ToggleHash, FocusType.Native, position);
            return INTERNAL_CALL_DoToggle(ref position, id, value, content, style.m_Ptr);
        }
        static readonly int s_ToggleHash = "Toggle".GetHashCode();

        public static Rect Window(int id, Rect clientRect, WindowFunction func, string text)
        {
            return Window(id, clientRect, func, new GUIContent(text), SkinStyle(skin != null ? skin.window : null));
        }
        public static Rect Window(int id, Rect clientRect, WindowFunction func, GUIContent title, GUIStyle style)
        {
            Rect result;
            INTERNAL_CALL_DoWindow(id, ref clientRect, func, title, style, skin, true, out result);
            return result;
        }
        public static Rect ModalWindow(int id, Rect clientRect, WindowFunction func, GUIContent content, GUIStyle style)
        {
            Rect result;
            INTERNAL_CALL_DoModalWindow(id, ref clientRect, func, content, style, skin, out result);
            return result;
        }
        public static void DragWindow(Rect position) { INTERNAL_CALL_DragWindow(ref position); }
        public static void DragWindow() { DragWindow(new Rect(0, 0, 10000, 10000)); }

        // The window code runs a window's function through here, with the window's skin.
        static void CallWindowDelegate(WindowFunction func, int id, GUISkin windowSkin, int forceRect, float width, float height, GUIStyle style)
        {
            GUISkin saved = s_Skin;
            if (windowSkin != null)
                skin = windowSkin;
            GUILayoutUtility.LayoutCache outer = GUILayoutUtility.BeginWindow(id, style);
            try
            {
                func(id);
            }
            finally
            {
                GUILayoutUtility.EndWindow(outer, id, forceRect != 0, width, height);
                if (windowSkin != null)
                    skin = saved;
            }
        }
    }

    public partial class GUIUtility
    {
        public static int GetControlID(FocusType focus) { return GetControlID(0, focus); }
        public static int GetControlID(int hint, FocusType focus, Rect position) { return INTERNAL_CALL_Internal_GetNextControlID2(hint, focus, ref position); }
        public static int hotControl { get { return Internal_GetHotControl(); } set { Internal_SetHotControl(value); } }
    }

    public partial class GUILayoutUtility
    {
        internal static Rect GetWindowRect(int windowID) { Rect r; Internal_GetWindowRect(windowID, out r); return r; }
        internal static void MoveWindow(int windowID, Rect r) { INTERNAL_CALL_Internal_MoveWindow(windowID, ref r); }
        internal static Rect GetWindowsBoundsRect() { Rect r; GetWindowsBounds(out r); return r; }
    }

    public partial class Gizmos
    {
        public static Color color { get { Color c; INTERNAL_get_color(out c); return c; } set { INTERNAL_set_color(ref value); } }
        public static Matrix4x4 matrix { get { Matrix4x4 m; INTERNAL_get_matrix(out m); return m; } set { INTERNAL_set_matrix(ref value); } }
        public static void DrawLine(Vector3 from, Vector3 to) { INTERNAL_CALL_DrawLine(ref from, ref to); }
        public static void DrawWireSphere(Vector3 center, float radius) { INTERNAL_CALL_DrawWireSphere(ref center, radius); }
        public static void DrawSphere(Vector3 center, float radius) { INTERNAL_CALL_DrawSphere(ref center, radius); }
        public static void DrawWireCube(Vector3 center, Vector3 size) { INTERNAL_CALL_DrawWireCube(ref center, ref size); }
        public static void DrawCube(Vector3 center, Vector3 size) { INTERNAL_CALL_DrawCube(ref center, ref size); }
    }


    public sealed partial class Event
    {
        public Event(Event other) { InitCopy(other); }
        public Vector2 mousePosition
        {
            get { Vector2 v; Internal_GetMousePosition(out v); return v; }
            set { INTERNAL_CALL_Internal_SetMousePosition(ref value); }
        }
        public Vector2 delta
        {
            get { Vector2 v; Internal_GetMouseDelta(out v); return v; }
            set { INTERNAL_CALL_Internal_SetMouseDelta(ref value); }
        }
    }
}

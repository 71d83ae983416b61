using System;
using System.Threading;
using VornaEngine;

namespace VornaTests
{
    // The GUI bindings as scripts call them; each answers a text the tests compare.
    public static class GUIBindingCalls
    {
        static string R(Rect r) { return r.x + " " + r.y + " " + r.width + " " + r.height; }
        static string C(Color c) { return c.r + " " + c.g + " " + c.b + " " + c.a; }

        public static string LayoutProbe()
        {
            return GUILayoutProbe.rects + " | " + GUILayoutProbe.windowRects + " | " + GUILayoutProbe.clicks + " | " + R(GUILayoutProbe.window);
        }

        public static string RectOffsets()
        {
            RectOffset o = new RectOffset(2, 3, 4, 5);
            return R(o.Add(new Rect(10, 10, 100, 50))) + " | " + R(o.Remove(new Rect(10, 10, 100, 50))) + " | " + o.horizontal + " " + o.vertical;
        }
        public static string NewStyleState()
        {
            GUIStyleState s = new GUIStyleState();
            return (s.background == null) + " " + C(s.textColor);
        }
        // A style's padding is a view into the style; a detached record raises with no message.
        public static string StyleMembers()
        {
            GUIStyle style = new GUIStyle();
            style.padding.left = 7;
            style.name = "named";
            GUIStyle copy = new GUIStyle(style);
            copy.padding.left = 9;
            RectOffset detached = new RectOffset();
            detached.Cleanup();
            string raised;
            try { int unused = detached.left; raised = "read " + unused; }
            catch (NullReferenceException e) { raised = "NullReferenceException:" + e.Message; }
            return style.padding.left + " " + copy.padding.left + " " + copy.name + " " + raised;
        }
        public static string EventRecords()
        {
            Event e = new Event();
            string fresh = "[" + e.commandName + "]";
            e.commandName = "Copy";
            Event copy = new Event(e);
            copy.commandName = "Paste";
            e.Use();
            return fresh + " " + e.commandName + " " + copy.commandName + " " + (int)e.rawType;
        }
        // An event wrapper whose record address is 0 raises with no message from every field and
        // from Use; the record is put back so that the finalizer frees it.
        public static string DetachedEvent()
        {
            Event e = new Event();
            System.Reflection.FieldInfo field = typeof(Event).GetField("m_Ptr", System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Instance);
            object record = field.GetValue(e);
            field.SetValue(e, IntPtr.Zero);
            string raised = Refused(() => GC.KeepAlive(e.type)) + Refused(() => GC.KeepAlive(e.rawType)) +
                            Refused(() => GC.KeepAlive(e.button)) + Refused(() => GC.KeepAlive(e.mousePosition)) +
                            Refused(() => GC.KeepAlive(e.commandName)) + Refused(() => e.Use());
            field.SetValue(e, record);
            return raised + " " + (int)e.rawType;
        }
        static string Refused(Action call)
        {
            try { call(); return "returned;"; }
            catch (NullReferenceException x) { return "[" + x.Message + "]"; }
        }
        // GUI.color from a thread of its own: the raised text, and the colour as it was.
        public static string ColorOffThread()
        {
            GUI.color = new Color(1, 1, 1, 1);
            string there = "";
            Thread t = new Thread(() =>
            {
                try { GUI.color = new Color(1, 0, 0, 1); there = "set"; }
                catch (ArgumentException e) { there = e.Message; }
            });
            t.Start();
            t.Join();
            return there + "|" + C(GUI.color);
        }
        public static string Tooltip(string set)
        {
            if (set != null)
                GUI.tooltip = set;
            return GUI.tooltip;
        }
        public static string PermanentIDs()
        {
            int a = GUIUtility.GetPermanentControlID();
            int b = GUIUtility.GetPermanentControlID();
            int c = GUIUtility.GetControlID(5, FocusType.Passive);
            return (b - a) + " " + (c - b);
        }
        public static string Skins()
        {
            object first = GUIUtility.Internal_LoadSkin(0);
            object again = GUIUtility.Internal_LoadSkin(0);
            return ReferenceEquals(first, again) + " " + (GUIUtility.Internal_LoadSkin(3) == null) + " " + (GUIUtility.Internal_LoadSkin(-1) == null);
        }
        // Member indices outside the style and native addresses of 0 are refused; the style keeps its padding.
        public static string BadIndicesAndAddresses()
        {
            GUIStyle style = new GUIStyle();
            style.padding.left = 3;
            RectOffset source = new RectOffset(9, 9, 9, 9);
            return Attempt(() => style.GetStyleStatePtr(8)) + " " + Attempt(() => style.GetRectOffsetPtr(-1)) + " " +
                   Attempt(() => style.AssignRectOffset(4, style.GetRectOffsetPtr(0))) + " " +
                   Attempt(() => GUIStyle.Internal_CalcHeight(IntPtr.Zero, new GUIContent("x"), 10)) + " " +
                   Attempt(() => Event.Internal_SetNativeEvent(IntPtr.Zero)) + " " + style.padding.left + " " + (source.left == 9);
        }
        static string Attempt(Action call)
        {
            try { call(); return "returned"; }
            catch (ArgumentException) { return "ArgumentException"; }
            catch (NullReferenceException) { return "NullReferenceException"; }
        }
        public static string GizmosAndSettings()
        {
            Gizmos.color = new Color(1, 0, 0, 1);
            Gizmos.matrix = new Matrix4x4();
            Matrix4x4 m = Gizmos.matrix;
            return C(Gizmos.color) + " " + (m.m00 + m.m11 + m.m22 + m.m33) + " " + (m.m01 + m.m10 + m.m03) + " " + GUISettings.Internal_GetCursorFlashSpeed();
        }
    }

    // A button and a draggable window, as a game's OnGUI has them; logs clicks and the window's place.
    public class GUIButtonAndWindow : MonoBehaviour
    {
        public static int clicks;
        public static Rect window = new Rect(200, 100, 120, 80);
        GUIStyle m_Style = new GUIStyle();

        void OnGUI()
        {
            if (GUI.Button(new Rect(10, 10, 100, 30), new GUIContent("Click"), m_Style))
                ++clicks;
            window = GUI.Window(1, window, DrawWindow, new GUIContent("Drag me"), m_Style);
        }
        void DrawWindow(int id)
        {
            GUI.DragWindow(new Rect(0, 0, 10000, 20));
        }
    }

    // A row of a button, a flexible space and a narrowed label, a space, a stretching box and a
    // window sized to its two buttons; what they were given on the last repaint.
    public class GUILayoutProbe : MonoBehaviour
    {
        public static string rects = "", windowRects = "";
        public static int clicks;
        public static Rect window = new Rect(300, 200, 10, 10);
        GUIStyle m_Button, m_Label, m_Box, m_Window;
        string m_Rects, m_WindowRects;

        static GUIStyle Sized(float width, float height, int margin, bool stretchWidth)
        {
            GUIStyle style = new GUIStyle();
            style.fixedWidth = width;
            style.fixedHeight = height;
            style.margin = new RectOffset(margin, margin, margin, margin);
            style.stretchWidth = stretchWidth;
            return style;
        }
        void Awake()
        {
            m_Button = Sized(50, 20, 4, false);
            m_Label = Sized(20, 20, 2, true);
            m_Box = Sized(0, 40, 3, true);
            m_Window = new GUIStyle();
            m_Window.padding = new RectOffset(5, 5, 20, 5);
        }
        static string R(Rect r) { return r.x + " " + r.y + " " + r.width + " " + r.height; }
        void Note(ref string log) { log += (log.Length > 0 ? ", " : "") + R(GUILayoutUtility.GetLastRect()); }

        void OnGUI()
        {
            m_Rects = "";
            GUILayout.BeginHorizontal();
            if (GUILayout.Button(new GUIContent("A"), m_Button))
                ++clicks;
            Note(ref m_Rects);
            GUILayout.FlexibleSpace();
            GUILayout.Label(new GUIContent("B"), m_Label, GUILayout.Width(30));
            Note(ref m_Rects);
            GUILayout.EndHorizontal();
            GUILayout.Space(10);
            GUILayout.Box(new GUIContent("C"), m_Box);
            Note(ref m_Rects);
            window = GUILayout.Window(2, window, DrawWindow, new GUIContent(""), m_Window);
            if (Event.current.type == EventType.Repaint)
                rects = m_Rects;
        }
        void DrawWindow(int id)
        {
            m_WindowRects = "";
            GUILayout.Button(new GUIContent("W1"), m_Button);
            Note(ref m_WindowRects);
            GUILayout.Button(new GUIContent("W2"), m_Button);
            Note(ref m_WindowRects);
            if (Event.current.type == EventType.Repaint)
                windowRects = m_WindowRects;
        }
    }
}

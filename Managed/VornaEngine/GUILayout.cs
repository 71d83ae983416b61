using System.Collections.Generic;

namespace VornaEngine
{
    // Automatic layout. The Layout event records what each control asks for (its style's size,
    // margins and stretching, and the script's options) in groups; the layout then places the
    // groups in the screen or window, and every later event hands each control the rectangle
    // recorded for it, in the same order.

    // A size rule given to a layout control (GUILayout.Width and the others).
    public sealed class GUILayoutOption
    {
        internal enum Kind { Width, Height, MinWidth, MaxWidth, MinHeight, MaxHeight, StretchWidth, StretchHeight }
        internal readonly Kind kind;
        internal readonly float value;
        internal GUILayoutOption(Kind kind, float value) { this.kind = kind; this.value = value; }
    }

    // One recorded rectangle: what its content asks for and what the layout gave it.
    internal class GUILayoutEntry
    {
        internal const float kUnbounded = 100000f;

        internal float minWidth, maxWidth, minHeight, maxHeight;
        internal bool stretchWidth, stretchHeight;
        internal int marginLeft, marginRight, marginTop, marginBottom;
        internal Rect rect = new Rect(0, 0, 0, 0);
        internal readonly GUIStyle style;
        internal GUILayoutOption[] options;
        // Word-wrapped content, whose height follows the width it is given.
        internal GUIContent wrappedContent;
        bool m_FixedHeight;

        internal GUILayoutEntry(float width, float height, GUIStyle style)
        {
            minWidth = maxWidth = width;
            minHeight = maxHeight = height;
            this.style = style;
            if (style != null)
            {
                RectOffset margin = style.margin;
                marginLeft = margin.left; marginRight = margin.right; marginTop = margin.top; marginBottom = margin.bottom;
                stretchWidth = style.stretchWidth;
                stretchHeight = style.stretchHeight;
            }
        }

        // The script's options for one axis, over what the content asked for.
        internal void ApplyOptions(bool horizontal)
        {
            if (options == null)
                return;
            GUILayoutOption.Kind exact = horizontal ? GUILayoutOption.Kind.Width : GUILayoutOption.Kind.Height;
            GUILayoutOption.Kind least = horizontal ? GUILayoutOption.Kind.MinWidth : GUILayoutOption.Kind.MinHeight;
            GUILayoutOption.Kind most = horizontal ? GUILayoutOption.Kind.MaxWidth : GUILayoutOption.Kind.MaxHeight;
            GUILayoutOption.Kind expand = horizontal ? GUILayoutOption.Kind.StretchWidth : GUILayoutOption.Kind.StretchHeight;
            float min = horizontal ? minWidth : minHeight, max = horizontal ? maxWidth : maxHeight;
            bool stretch = horizontal ? stretchWidth : stretchHeight;
            foreach (GUILayoutOption option in options)
            {
                if (option == null)
                    continue;
                if (option.kind == exact)
                {
                    min = max = option.value;
                    stretch = false;
                    if (!horizontal)
                        m_FixedHeight = true;
                }
                else if (option.kind == least)
                {
                    min = option.value;
                    max = System.Math.Max(max, min);
                }
                else if (option.kind == most)
                {
                    max = option.value;
                    min = System.Math.Min(min, max);
                    stretch = false;
                }
                else if (option.kind == expand)
                    stretch = option.value != 0;
            }
            if (horizontal)
            {
                minWidth = min; maxWidth = max; stretchWidth = stretch;
            }
            else
            {
                minHeight = min; maxHeight = max; stretchHeight = stretch;
            }
        }

        internal virtual void CalcWidth() { ApplyOptions(true); }
        internal virtual void SetHorizontal(float x, float width)
        {
            rect.x = x;
            rect.width = width;
            if (wrappedContent != null && !m_FixedHeight)
                minHeight = maxHeight = style.CalcHeight(wrappedContent, width);
        }
        internal virtual void CalcHeight() { ApplyOptions(false); }
        internal virtual void SetVertical(float y, float height)
        {
            rect.y = y;
            rect.height = height;
        }
    }

    // A row or a column of entries inside its style's padding; margins of neighbours collapse
    // to the larger one.
    internal sealed class GUILayoutGroup : GUILayoutEntry
    {
        internal readonly List<GUILayoutEntry> entries = new List<GUILayoutEntry>();
        internal readonly bool isVertical;
        internal int cursor;

        internal GUILayoutGroup(bool vertical, GUIStyle style) : base(0, 0, style)
        {
            isVertical = vertical;
            stretchWidth = stretchHeight = false;
        }

        internal void ResetCursor()
        {
            cursor = 0;
            foreach (GUILayoutEntry entry in entries)
            {
                GUILayoutGroup group = entry as GUILayoutGroup;
                if (group != null)
                    group.ResetCursor();
            }
        }

        int PaddingHorizontal { get { return style != null ? style.padding.horizontal : 0; } }
        int PaddingVertical { get { return style != null ? style.padding.vertical : 0; } }

        // The margins along the row or column: the first's leading, the collapsed gaps, the last's trailing.
        float Spacing(bool horizontal)
        {
            float sum = 0;
            for (int i = 0; i < entries.Count; ++i)
            {
                GUILayoutEntry e = entries[i];
                float lead = horizontal ? e.marginLeft : e.marginTop;
                if (i == 0)
                    sum += lead;
                else
                {
                    GUILayoutEntry p = entries[i - 1];
                    sum += System.Math.Max(horizontal ? p.marginRight : p.marginBottom, lead);
                }
                if (i == entries.Count - 1)
                    sum += horizontal ? e.marginRight : e.marginBottom;
            }
            return sum;
        }

        static float MinOf(GUILayoutEntry e, bool horizontal) { return horizontal ? e.minWidth : e.minHeight; }
        static float MaxOf(GUILayoutEntry e, bool horizontal) { return horizontal ? e.maxWidth : e.maxHeight; }
        static bool StretchOf(GUILayoutEntry e, bool horizontal) { return horizontal ? e.stretchWidth : e.stretchHeight; }
        static float MarginsOf(GUILayoutEntry e, bool horizontal)
        {
            return horizontal ? e.marginLeft + e.marginRight : e.marginTop + e.marginBottom;
        }

        // The group's smallest and largest size and stretching along one axis, from its entries':
        // across its direction the largest entry with its margins, along it the sum with the spacing.
        void Measure(bool horizontal)
        {
            foreach (GUILayoutEntry e in entries)
            {
                if (horizontal)
                    e.CalcWidth();
                else
                    e.CalcHeight();
            }
            float min = 0, max = 0;
            bool stretch = false;
            bool along = horizontal != isVertical;
            foreach (GUILayoutEntry e in entries)
            {
                if (along)
                {
                    min += MinOf(e, horizontal);
                    max += MaxOf(e, horizontal);
                }
                else
                {
                    min = System.Math.Max(min, MinOf(e, horizontal) + MarginsOf(e, horizontal));
                    max = System.Math.Max(max, MaxOf(e, horizontal) + MarginsOf(e, horizontal));
                }
                stretch |= StretchOf(e, horizontal);
            }
            if (along)
            {
                float spacing = Spacing(horizontal);
                min += spacing;
                max += spacing;
            }
            float padding = horizontal ? PaddingHorizontal : PaddingVertical;
            min += padding;
            max = System.Math.Min(max + padding, kUnbounded);
            if (horizontal)
            {
                minWidth = min; maxWidth = max; stretchWidth = stretch;
                ApplyOptions(true);
            }
            else
            {
                minHeight = min; maxHeight = max; stretchHeight = stretch;
                ApplyOptions(false);
            }
        }

        internal override void CalcWidth() { Measure(true); }
        internal override void CalcHeight() { Measure(false); }

        internal override void SetHorizontal(float x, float width)
        {
            base.SetHorizontal(x, width);
            float left = x + (style != null ? style.padding.left : 0);
            Place(true, left, width - PaddingHorizontal);
        }

        internal override void SetVertical(float y, float height)
        {
            base.SetVertical(y, height);
            float top = y + (style != null ? style.padding.top : 0);
            Place(false, top, height - PaddingVertical);
        }

        // Across the group's direction every entry gets the whole inner size (a stretching one)
        // or its own size clamped to it; along it, the room left over goes to the stretching
        // entries in equal shares, and the others keep their smallest size.
        void Place(bool horizontal, float start, float size)
        {
            bool along = horizontal != isVertical;
            float total = Spacing(horizontal);
            int stretchers = 0;
            foreach (GUILayoutEntry e in entries)
            {
                total += MinOf(e, horizontal);
                if (StretchOf(e, horizontal))
                    ++stretchers;
            }
            float share = stretchers > 0 && size > total ? (size - total) / stretchers : 0;
            float position = start;
            for (int i = 0; i < entries.Count; ++i)
            {
                GUILayoutEntry e = entries[i];
                float lead = horizontal ? e.marginLeft : e.marginTop;
                float min = MinOf(e, horizontal), given;
                if (along)
                {
                    if (i > 0)
                    {
                        GUILayoutEntry p = entries[i - 1];
                        lead = System.Math.Max(horizontal ? p.marginRight : p.marginBottom, lead);
                    }
                    position += lead;
                    given = min + (StretchOf(e, horizontal) ? share : 0);
                }
                else
                {
                    float room = size - MarginsOf(e, horizontal);
                    given = StretchOf(e, horizontal) ? System.Math.Max(room, min)
                                                     : System.Math.Max(System.Math.Min(room, MaxOf(e, horizontal)), min);
                    position = start + lead;
                }
                if (horizontal)
                    e.SetHorizontal(position, given);
                else
                    e.SetVertical(position, given);
                if (along)
                    position += given;
            }
        }
    }

    public partial class GUILayoutUtility
    {
        // The groups of one GUI target (a behaviour, or a window by its ID).
        internal sealed class LayoutCache
        {
            internal GUILayoutGroup topLevel = new GUILayoutGroup(true, null);
            internal GUILayoutGroup current;
            internal LayoutCache() { current = topLevel; }
            internal readonly Stack<GUILayoutGroup> stack = new Stack<GUILayoutGroup>();
            internal GUILayoutEntry last;
        }

        static readonly Dictionary<int, LayoutCache> s_BehaviourCaches = new Dictionary<int, LayoutCache>();
        static readonly Dictionary<int, LayoutCache> s_WindowCaches = new Dictionary<int, LayoutCache>();
        static readonly LayoutCache s_WithoutLayout = new LayoutCache();
        static LayoutCache s_Current = new LayoutCache();
        static readonly Rect kDummyRect = new Rect(0, 0, 1, 1);

        static bool IsLayout { get { return Event.current != null && Event.current.type == EventType.Layout; } }

        static LayoutCache Select(Dictionary<int, LayoutCache> caches, int id, GUIStyle style)
        {
            LayoutCache cache;
            if (!caches.TryGetValue(id, out cache))
            {
                cache = new LayoutCache();
                caches[id] = cache;
            }
            if (IsLayout)
                cache.topLevel = new GUILayoutGroup(true, style);
            else
                cache.topLevel.ResetCursor();
            cache.stack.Clear();
            cache.current = cache.topLevel;
            cache.last = null;
            return cache;
        }

        // Around a behaviour's OnGUI (the scripting host's GUIUtility.BeginGUI and EndGUI). A
        // behaviour without layout gets an empty record of its own, so its layout calls never
        // take another target's rectangles.
        internal static void Begin(int instanceID) { s_Current = Select(s_BehaviourCaches, instanceID, null); }
        internal static void BeginWithoutLayout()
        {
            s_Current = s_WithoutLayout;
            s_Current.topLevel.entries.Clear();
            s_Current.stack.Clear();
            s_Current.current = s_Current.topLevel;
            s_Current.last = null;
        }
        internal static void End()
        {
            if (IsLayout)
                LayoutTopLevel(s_Current.topLevel, Screen.width, Screen.height);
        }

        static void LayoutTopLevel(GUILayoutGroup group, float width, float height)
        {
            group.CalcWidth();
            group.SetHorizontal(0, width);
            group.CalcHeight();
            group.SetVertical(0, height);
        }

        // Around a window's function: its groups fill the window (a fixed one) or size it to
        // what they hold, keeping its place.
        internal static LayoutCache BeginWindow(int windowID, GUIStyle style)
        {
            LayoutCache saved = s_Current;
            s_Current = Select(s_WindowCaches, windowID, style);
            return saved;
        }
        internal static void EndWindow(LayoutCache saved, int windowID, bool forceRect, float width, float height)
        {
            if (IsLayout && s_Current.topLevel.entries.Count > 0)
            {
                GUILayoutGroup group = s_Current.topLevel;
                if (forceRect)
                    LayoutTopLevel(group, width, height);
                else
                {
                    group.CalcWidth();
                    group.SetHorizontal(0, group.minWidth);
                    group.CalcHeight();
                    group.SetVertical(0, group.minHeight);
                    Rect placed = GetWindowRect(windowID);
                    if (placed.width != group.minWidth || placed.height != group.minHeight)
                        MoveWindow(windowID, new Rect(placed.x, placed.y, group.minWidth, group.minHeight));
                }
            }
            s_Current = saved;
        }

        // After a script's exception the open groups are dropped.
        internal static void Abandon()
        {
            s_Current.stack.Clear();
            s_Current.current = s_Current.topLevel;
        }

        static GUILayoutEntry Next()
        {
            GUILayoutGroup group = s_Current.current;
            if (group.cursor < group.entries.Count)
            {
                s_Current.last = group.entries[group.cursor++];
                return s_Current.last;
            }
            string eventName = Event.current != null ? Event.current.type.ToString() : "current";
            Debug.LogError("GUILayout: more controls in the " + eventName + " event than in the Layout event (" +
                           group.entries.Count + "); declare the same controls in every event");
            return null;
        }

        static void Add(GUILayoutEntry entry)
        {
            s_Current.current.entries.Add(entry);
            s_Current.last = entry;
        }

        // The rectangle of a control of this content and style.
        public static Rect GetRect(GUIContent content, GUIStyle style, params GUILayoutOption[] options)
        {
            if (IsLayout)
            {
                Vector2 size = style.CalcSize(content);
                GUILayoutEntry entry = new GUILayoutEntry(size.x, size.y, style);
                entry.options = options;
                if (style.wordWrap)
                {
                    float min, max;
                    style.CalcMinMaxWidth(content, out min, out max);
                    entry.minWidth = min;
                    entry.maxWidth = max;
                    entry.wrappedContent = new GUIContent(content);
                }
                Add(entry);
                return kDummyRect;
            }
            GUILayoutEntry found = Next();
            return found != null ? found.rect : kDummyRect;
        }

        // A rectangle of this size (without a style).
        public static Rect GetRect(float width, float height, params GUILayoutOption[] options)
        {
            if (IsLayout)
            {
                GUILayoutEntry entry = new GUILayoutEntry(width, height, null);
                entry.options = options;
                Add(entry);
                return kDummyRect;
            }
            GUILayoutEntry found = Next();
            return found != null ? found.rect : kDummyRect;
        }

        internal static Rect CurrentGroupRect() { return s_Current.current.rect; }

        // The last control's or group's rectangle; the dummy one during Layout.
        public static Rect GetLastRect()
        {
            return IsLayout || s_Current.last == null ? kDummyRect : s_Current.last.rect;
        }

        internal static void AddSpace(float pixels, bool flexible)
        {
            if (!IsLayout)
            {
                Next();
                return;
            }
            bool vertical = s_Current.current.isVertical;
            GUILayoutEntry space = flexible ? new GUILayoutEntry(0, 0, null) : new GUILayoutEntry(vertical ? 0 : pixels, vertical ? pixels : 0, null);
            if (flexible)
            {
                if (vertical) { space.maxHeight = GUILayoutEntry.kUnbounded; space.stretchHeight = true; }
                else { space.maxWidth = GUILayoutEntry.kUnbounded; space.stretchWidth = true; }
            }
            Add(space);
        }

        internal static void BeginGroup(bool vertical, GUIStyle style, GUILayoutOption[] options)
        {
            GUILayoutGroup group;
            if (IsLayout)
            {
                group = new GUILayoutGroup(vertical, style);
                group.options = options;
                Add(group);
            }
            else
            {
                group = Next() as GUILayoutGroup;
                if (group == null)
                    group = new GUILayoutGroup(vertical, style);
                group.cursor = 0;
            }
            s_Current.stack.Push(s_Current.current);
            s_Current.current = group;
        }

        internal static void EndGroup()
        {
            if (s_Current.stack.Count == 0)
            {
                Debug.LogError("GUILayout: a group is ended that was never begun");
                return;
            }
            s_Current.last = s_Current.current;
            s_Current.current = s_Current.stack.Pop();
        }
    }

    public static class GUILayout
    {
        static GUIStyle SkinStyle(GUIStyle fromSkin) { return fromSkin != null ? fromSkin : GUIStyle.none; }
        static GUISkin Skin { get { return GUI.skin; } }

        public static void Label(string text, params GUILayoutOption[] options) { Label(GUIContent.Temp(text), SkinStyle(Skin != null ? Skin.label : null), options); }
        public static void Label(GUIContent content, GUIStyle style, params GUILayoutOption[] options)
        {
            GUI.Label(GUILayoutUtility.GetRect(content, style, options), content, style);
        }
        public static void Box(string text, params GUILayoutOption[] options) { Box(GUIContent.Temp(text), SkinStyle(Skin != null ? Skin.box : null), options); }
        public static void Box(GUIContent content, GUIStyle style, params GUILayoutOption[] options)
        {
            GUI.Box(GUILayoutUtility.GetRect(content, style, options), content, style);
        }
        public static bool Button(string text, params GUILayoutOption[] options) { return Button(GUIContent.Temp(text), SkinStyle(Skin != null ? Skin.button : null), options); }
        public static bool Button(GUIContent content, GUIStyle style, params GUILayoutOption[] options)
        {
            return GUI.Button(GUILayoutUtility.GetRect(content, style, options), content, style);
        }
        public static bool Toggle(bool value, string text, params GUILayoutOption[] options)
        {
            return Toggle(value, GUIContent.Temp(text), SkinStyle(Skin != null ? Skin.toggle : null), options);
        }
        public static bool Toggle(bool value, GUIContent content, GUIStyle style, params GUILayoutOption[] options)
        {
            return GUI.Toggle(GUILayoutUtility.GetRect(content, style, options), value, content, style);
        }

        public static void Space(float pixels) { GUILayoutUtility.AddSpace(pixels, false); }
        public static void FlexibleSpace() { GUILayoutUtility.AddSpace(0, true); }

        public static void BeginHorizontal(params GUILayoutOption[] options) { GUILayoutUtility.BeginGroup(false, null, options); }
        public static void BeginHorizontal(GUIStyle style, params GUILayoutOption[] options) { Begin(false, style, options); }
        public static void EndHorizontal() { GUILayoutUtility.EndGroup(); }
        public static void BeginVertical(params GUILayoutOption[] options) { GUILayoutUtility.BeginGroup(true, null, options); }
        public static void BeginVertical(GUIStyle style, params GUILayoutOption[] options) { Begin(true, style, options); }
        public static void EndVertical() { GUILayoutUtility.EndGroup(); }

        // A group with a style draws the style's background over the group's rectangle.
        static void Begin(bool vertical, GUIStyle style, GUILayoutOption[] options)
        {
            GUILayoutUtility.BeginGroup(vertical, style, options);
            if (style != null && Event.current != null && Event.current.type == EventType.Repaint)
                style.Draw(GUILayoutUtility.CurrentGroupRect(), GUIContent.none, 0, false);
        }

        // A window sized to what its function lays out.
        public static Rect Window(int id, Rect screenRect, GUI.WindowFunction func, string text, params GUILayoutOption[] options)
        {
            return Window(id, screenRect, func, new GUIContent(text), SkinStyle(Skin != null ? Skin.window : null), options);
        }
        public static Rect Window(int id, Rect screenRect, GUI.WindowFunction func, GUIContent content, GUIStyle style, params GUILayoutOption[] options)
        {
            Rect result;
            GUI.INTERNAL_CALL_DoWindow(id, ref screenRect, func, content, style, GUI.skin, false, out result);
            return result;
        }

        public static GUILayoutOption Width(float width) { return new GUILayoutOption(GUILayoutOption.Kind.Width, width); }
        public static GUILayoutOption MinWidth(float width) { return new GUILayoutOption(GUILayoutOption.Kind.MinWidth, width); }
        public static GUILayoutOption MaxWidth(float width) { return new GUILayoutOption(GUILayoutOption.Kind.MaxWidth, width); }
        public static GUILayoutOption Height(float height) { return new GUILayoutOption(GUILayoutOption.Kind.Height, height); }
        public static GUILayoutOption MinHeight(float height) { return new GUILayoutOption(GUILayoutOption.Kind.MinHeight, height); }
        public static GUILayoutOption MaxHeight(float height) { return new GUILayoutOption(GUILayoutOption.Kind.MaxHeight, height); }
        public static GUILayoutOption ExpandWidth(bool expand) { return new GUILayoutOption(GUILayoutOption.Kind.StretchWidth, expand ? 1 : 0); }
        public static GUILayoutOption ExpandHeight(bool expand) { return new GUILayoutOption(GUILayoutOption.Kind.StretchHeight, expand ? 1 : 0); }
    }
}

using System;
using System.Runtime.InteropServices;

namespace VornaEngine
{
    public enum EventType
    {
        MouseDown = 0, MouseUp = 1, MouseMove = 2, MouseDrag = 3, KeyDown = 4, KeyUp = 5, ScrollWheel = 6,
        Repaint = 7, Layout = 8, DragUpdated = 9, DragPerform = 10, Ignore = 11, Used = 12, ValidateCommand = 13,
        ExecuteCommand = 14, DragExited = 15, ContextClick = 16,
    }

    // A managed handle of a native GUI event record: made by the constructor, freed by the
    // finalizer. The GUI's master event is the one OnGUI code sees as Event.current.
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class Event
    {
        internal IntPtr m_Ptr;
        static Event s_Current;
        static Event s_MasterEvent;

        public Event() { Init(); }
        ~Event() { Cleanup(); }

        public static Event current
        {
            get { return s_Current; }
        }

        // The GUI calls this before it copies each dispatched event into the current record.
        static void Internal_MakeMasterEventCurrent()
        {
            if (s_MasterEvent == null)
                s_MasterEvent = new Event();
            s_Current = s_MasterEvent;
            Internal_SetNativeEvent(s_MasterEvent.m_Ptr);
        }
    }
}

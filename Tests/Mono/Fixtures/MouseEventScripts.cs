using VornaEngine;

namespace VornaTests
{
    // Writes every mouse message it gets as "<object>.<message>" into one shared log.
    public class MouseEventProbe : MonoBehaviour
    {
        public static string s_Log = "";

        void Add(string message) { s_Log += (s_Log.Length > 0 ? " " : "") + name + "." + message; }
        void OnMouseEnter() { Add("Enter"); }
        void OnMouseOver() { Add("Over"); }
        void OnMouseExit() { Add("Exit"); }
        void OnMouseDown() { Add("Down"); }
        void OnMouseDrag() { Add("Drag"); }
        void OnMouseUp() { Add("Up"); }
        void OnMouseUpAsButton() { Add("UpAsButton"); }
    }

    public static class MouseEventCalls
    {
        public static string TakeLog()
        {
            string log = MouseEventProbe.s_Log;
            MouseEventProbe.s_Log = "";
            return log;
        }
    }
}

using System;
using System.IO;
using System.Text;

namespace VornaEngine
{
    // Script logging: levels 0 (log), 1 (warning) and 2 (error) of Internal_Log.
    public sealed partial class Debug
    {
        public static void DrawLine(Vector3 start, Vector3 end) { DrawLine(start, end, new Color(1f, 1f, 1f, 1f), 0f, true); }
        public static void DrawLine(Vector3 start, Vector3 end, Color color) { DrawLine(start, end, color, 0f, true); }
        public static void DrawLine(Vector3 start, Vector3 end, Color color, float duration, bool depthTest)
        {
            INTERNAL_CALL_DrawLine(ref start, ref end, ref color, duration, depthTest);
        }

        public static void Log(object message) { Internal_Log(0, Text(message), null); }
        public static void Log(object message, Object context) { Internal_Log(0, Text(message), context); }
        public static void LogWarning(object message) { Internal_Log(1, Text(message), null); }
        public static void LogWarning(object message, Object context) { Internal_Log(1, Text(message), context); }
        public static void LogError(object message) { Internal_Log(2, Text(message), null); }
        public static void LogError(object message, Object context) { Internal_Log(2, Text(message), context); }
        public static void LogException(Exception exception) { Internal_LogException(exception, null); }
        public static void LogException(Exception exception, Object context) { Internal_LogException(exception, context); }

        static string Text(object message) { return message != null ? message.ToString() : "Null"; }
    }

    // Managed console output (Console.Out) into the player log.
    public sealed partial class VornaLogWriter : TextWriter
    {
        public override Encoding Encoding { get { return Encoding.UTF8; } }
        public override void Write(char value) { WriteStringToVornaLog(value.ToString()); }
        public override void Write(string value) { WriteStringToVornaLog(value); }
    }
}

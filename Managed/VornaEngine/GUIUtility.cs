using System;
using System.Reflection;

namespace VornaEngine
{
    public enum FocusType { Native = 0, Keyboard = 1, Passive = 2 }

    // Thrown by GUIUtility.ExitGUI to leave the current OnGUI at once; the GUI takes it back.
    public sealed class ExitGUIException : Exception {}

    public partial class GUIUtility
    {
        internal static int s_SkinMode;
        internal static int s_OriginalID;

        public static void ExitGUI()
        {
            throw new ExitGUIException();
        }

        // The scripting host's bracket of every OnGUI call.
        internal static void BeginGUI(int skinMode, int instanceID, int useGUILayout)
        {
            s_SkinMode = skinMode;
            s_OriginalID = instanceID;
            if (useGUILayout != 0)
                GUILayoutUtility.Begin(instanceID);
            else
                GUILayoutUtility.BeginWithoutLayout();
        }

        internal static void EndGUI(int layoutType)
        {
            if (layoutType != 0)
                GUILayoutUtility.End();
            s_OriginalID = -1;
        }

        // True when the exception is the GUI's own exit signal (then nothing is logged).
        internal static bool EndGUIFromException(Exception exception)
        {
            s_OriginalID = -1;
            GUILayoutUtility.Abandon();
            while (exception is TargetInvocationException && exception.InnerException != null)
                exception = exception.InnerException;
            return exception is ExitGUIException;
        }
    }
}

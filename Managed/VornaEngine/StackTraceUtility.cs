using System;
using System.Diagnostics;
using System.Reflection;
using System.Text;

namespace VornaEngine
{
    // Managed stack traces in the engine's text form, one frame per line:
    // "Namespace.Class:Method(ArgType, ArgType) (at File:Line)". Called by the native side
    // for log entries and managed exceptions.
    public static class StackTraceUtility
    {
        private static string projectFolder = "";

        // The project folder (with a trailing separator) that is cut from file paths.
        internal static void SetProjectFolder(string folder)
        {
            projectFolder = folder == null ? "" : folder.Replace('\\', '/');
        }

        // The managed frames of the calling thread above the native caller.
        public static string ExtractStackTrace()
        {
            StackTrace trace = new StackTrace(1, true);
            return ExtractFormattedStackTrace(trace);
        }

        // Message ("TypeName: message" of the outermost exception) and stack trace (the
        // innermost exception's frames first, each outer exception after a "Rethrow as" line),
        // for the native log.
        internal static void ExtractStringFromExceptionInternal(object exceptionAsObject, out string message,
                                                                out string stackTrace)
        {
            Exception exception = exceptionAsObject as Exception;
            if (exception == null)
                throw new ArgumentException("ExtractStringFromException called with null or non-exception object");
            message = Describe(exception);
            System.Collections.Generic.List<Exception> chain = new System.Collections.Generic.List<Exception>();
            for (Exception e = exception; e != null; e = e.InnerException)
                chain.Add(e);
            StringBuilder traceText = new StringBuilder(512);
            for (int i = chain.Count - 1; i >= 0; i--)
            {
                if (i != chain.Count - 1)
                    traceText.Append("Rethrow as ").Append(Describe(chain[i])).Append('\n');
                if (chain[i].StackTrace != null)
                    traceText.Append(chain[i].StackTrace).Append('\n');
            }
            stackTrace = PostprocessStacktrace(ReformatManagedTrace(traceText.ToString()), false);
        }

        private static string Describe(Exception e)
        {
            string text = e.Message == null ? "" : e.Message.Trim();
            return text.Length == 0 ? e.GetType().Name : e.GetType().Name + ": " + text;
        }

        // Cuts the project folder from paths and drops the engine's own logging frames.
        internal static string PostprocessStacktrace(string oldString, bool stripEngineInternalInformation)
        {
            if (oldString == null)
                return String.Empty;
            string[] lines = oldString.Split('\n');
            StringBuilder result = new StringBuilder(oldString.Length);
            foreach (string raw in lines)
            {
                string line = raw.TrimEnd('\r');
                if (line.Length == 0)
                    continue;
                if (stripEngineInternalInformation &&
                    (line.StartsWith("VornaEngine.StackTraceUtility:") || line.StartsWith("VornaEngine.Debug:Internal")))
                    continue;
                if (projectFolder.Length != 0)
                    line = line.Replace(projectFolder, "");
                result.Append(line);
                result.Append('\n');
            }
            return result.ToString();
        }

        // The runtime's "  at Ns.Class.Method (Args) [0x0] in File:Line" lines in the engine's form.
        private static string ReformatManagedTrace(string trace)
        {
            StringBuilder result = new StringBuilder(trace.Length);
            foreach (string raw in trace.Split('\n'))
            {
                string line = raw.Trim();
                if (line.Length == 0)
                    continue;
                if (!line.StartsWith("at "))
                {
                    result.Append(line).Append('\n');
                    continue;
                }
                line = line.Substring(3);
                string location = null;
                int inIndex = line.LastIndexOf(" in ");
                if (inIndex >= 0)
                {
                    location = line.Substring(inIndex + 4);
                    line = line.Substring(0, inIndex);
                }
                int bracket = line.LastIndexOf(" [0x");
                if (bracket >= 0)
                    line = line.Substring(0, bracket);
                int paren = line.IndexOf(" (");
                string name = paren >= 0 ? line.Substring(0, paren) : line;
                string args = paren >= 0 ? line.Substring(paren + 1) : "()";
                int dot = name.LastIndexOf('.');
                // Constructors: "Ns.Class..ctor" splits before ".ctor".
                if (dot > 0 && name[dot - 1] == '.')
                    dot--;
                if (dot > 0)
                    name = name.Substring(0, dot) + ":" + name.Substring(dot + 1);
                result.Append(name).Append(args);
                // Frames without symbols carry "<filename unknown>" or the module ID in angle brackets.
                if (location != null && !location.StartsWith("<"))
                {
                    location = location.Replace('\\', '/');
                    if (projectFolder.Length != 0)
                        location = location.Replace(projectFolder, "");
                    result.Append(" (at ").Append(location).Append(')');
                }
                result.Append('\n');
            }
            return result.ToString();
        }

        private static string ExtractFormattedStackTrace(StackTrace stackTrace)
        {
            StringBuilder result = new StringBuilder(255);
            for (int i = 0; i < stackTrace.FrameCount; i++)
            {
                StackFrame frame = stackTrace.GetFrame(i);
                MethodBase method = frame.GetMethod();
                if (method == null)
                    continue;
                Type type = method.DeclaringType;
                if (type == null)
                    continue;
                if (type.Namespace != null && type.Namespace.Length != 0)
                    result.Append(type.Namespace).Append('.');
                result.Append(type.Name).Append(':').Append(method.Name).Append('(');
                ParameterInfo[] parameters = method.GetParameters();
                for (int j = 0; j < parameters.Length; j++)
                {
                    if (j != 0)
                        result.Append(", ");
                    result.Append(parameters[j].ParameterType.Name);
                }
                result.Append(')');
                string file = frame.GetFileName();
                if (file != null)
                {
                    file = file.Replace('\\', '/');
                    if (projectFolder.Length != 0 && file.StartsWith(projectFolder))
                        file = file.Substring(projectFolder.Length);
                    result.Append(" (at ").Append(file).Append(':').Append(frame.GetFileLineNumber()).Append(')');
                }
                result.Append('\n');
            }
            return result.ToString();
        }
    }
}

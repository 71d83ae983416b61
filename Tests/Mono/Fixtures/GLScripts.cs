// Scripts of the immediate-mode binding tests: each answers with a text the native test compares.
using VornaEngine;

namespace VornaTests
{
    public static class GLCalls
    {
        public static string Begin(int mode)
        {
            try { GL.Begin(mode); }
            catch (VornaException e) { return "VornaException " + e.Message; }
            GL.End();
            return "begun";
        }
        public static void Immediate()
        {
            GL.Begin(GL.TRIANGLES);
            GL.TexCoord2(0.5f, 0.25f);
            GL.Color(new Color(1, 0, 0, 1));
            GL.Vertex3(1, 2, 3);
            GL.MultiTexCoord2(1, 0.75f, 0.125f);
            GL.Vertex(new Vector3(4, 5, 6));
            GL.End();
        }
        public static void Clear(bool clearDepth, bool clearColor)
        {
            GL.Clear(clearDepth, clearColor, new Color(0.25f, 0.5f, 0.75f, 1), 0.5f);
        }
        public static void Push(int times)
        {
            for (int i = 0; i < times; ++i)
                GL.PushMatrix();
        }
        public static void Pop(int times)
        {
            for (int i = 0; i < times; ++i)
                GL.PopMatrix();
        }
        public static Matrix4x4 GPUProjection(Matrix4x4 projection, bool renderIntoTexture)
        {
            return GL.GetGPUProjectionMatrix(projection, renderIntoTexture);
        }
        public static void LoadPixelMatrix() { GL.LoadPixelMatrix(); }
        public static void LoadProjectionThenInvalidate(Matrix4x4 projection)
        {
            GL.LoadProjectionMatrix(projection);
            GL.InvalidateState();
        }
    }
}

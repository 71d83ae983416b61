// Scripts of the compute binding tests: each answers with a text the native test compares,
// exceptions as "<class>:<message>".
using System;
using VornaEngine;

namespace VornaTests
{
    public static class ComputeCalls
    {
        static string Try(Attempt.Step step) { return Attempt.Try(step); }

        // Elements of 12 bytes (1, 2, 3, ...) into a buffer, then read back as floats.
        public static string Copy(int count, int stride, int elements)
        {
            return Try(() =>
            {
                ComputeBuffer buffer = new ComputeBuffer(count, stride);
                Vector3[] data = new Vector3[elements];
                for (int i = 0; i < elements; ++i)
                    data[i] = new Vector3(3 * i + 1, 3 * i + 2, 3 * i + 3);
                buffer.SetData(data);
                float[] back = new float[count * stride / 4 + 4];
                buffer.GetData(back);
                string s = buffer.count + " " + buffer.stride + " " + back[0] + " " + back[count * stride / 4 - 1];
                buffer.Release();
                buffer.Release();
                return s;
            });
        }
        // A buffer of 4-byte elements whose array claims 8-byte elements copies only its own bytes.
        public static string Overclaim()
        {
            return Try(() =>
            {
                ComputeBuffer buffer = new ComputeBuffer(8, 4);
                buffer.InternalSetData(new int[] { 7, 8 }, 16);
                buffer.InternalGetData(new int[1], 16);
                buffer.Release();
                return "done";
            });
        }
        public static string Sizes(int count, int stride)
        {
            return Try(() =>
            {
                ComputeBuffer buffer = new ComputeBuffer(count, stride);
                buffer.SetData(new int[4]);
                string s = buffer.count + " " + buffer.stride;
                buffer.Release();
                return s;
            });
        }
        public static string CopyCount(int sourceType, bool nullDestination)
        {
            return Try(() =>
            {
                ComputeBuffer source = new ComputeBuffer(4, 4, (ComputeBufferType)sourceType);
                ComputeBuffer destination = new ComputeBuffer(4, 4);
                ComputeBuffer.CopyCount(source, nullDestination ? null : destination, 8);
                int[] back = new int[4];
                destination.GetData(back);
                source.Release();
                destination.Release();
                return back[2].ToString();
            });
        }
        // Two releases through the native call free once; afterwards the buffer raises.
        public static string DestroyTwice()
        {
            return Try(() =>
            {
                ComputeBuffer buffer = new ComputeBuffer(2, 4);
                ComputeBuffer.DestroyBuffer(buffer);
                ComputeBuffer.DestroyBuffer(buffer);
                return buffer.count.ToString();
            });
        }

        public static string Kernels(ComputeShader shader, string name) { return Try(() => shader.FindKernel(name).ToString()); }
        public static string Values(ComputeShader shader)
        {
            return Try(() =>
            {
                shader.SetVector("Edge", new Vector4(9f, 9f, 9f, 9f));
                shader.SetVector("Inside", new Vector4(1f, 2f, 3f, 4f));
                shader.SetInt("Last", 77);
                shader.SetFloats("Pair", 5f, 6f);
                return "done";
            });
        }
        public static string Bind(ComputeShader shader, int kernel, Texture texture, bool withBuffer)
        {
            return Try(() =>
            {
                ComputeBuffer buffer = withBuffer ? new ComputeBuffer(4, 4) : null;
                try
                {
                    shader.SetBuffer(kernel, "Data", buffer);
                    shader.SetTexture(kernel, "Tex", texture);
                    return "done";
                }
                finally
                {
                    if (buffer != null)
                        buffer.Release();
                }
            });
        }
        public static string Dispatch(ComputeShader shader, int kernel)
        {
            return Try(() => { shader.Dispatch(kernel, 2, 3, 4); return "done"; });
        }

        // A kernel reading "Data" (four ints 10, 20, 30, 40) and "Tex" and writing "Out", dispatched
        // with 5 x 6 x 7 groups; the buffers stay alive until ReleaseDispatchBuffers.
        static ComputeBuffer s_Input, s_Output;
        public static string DispatchWithResources(ComputeShader shader, Texture texture)
        {
            return Try(() =>
            {
                s_Input = new ComputeBuffer(4, 4);
                s_Input.SetData(new int[] { 10, 20, 30, 40 });
                s_Output = new ComputeBuffer(4, 4);
                int kernel = shader.FindKernel("Main");
                shader.SetBuffer(kernel, "Data", s_Input);
                shader.SetBuffer(kernel, "Out", s_Output);
                shader.SetTexture(kernel, "Tex", texture);
                shader.SetVector("Inside", new Vector4(1f, 2f, 3f, 4f));
                shader.Dispatch(kernel, 5, 6, 7);
                return "done";
            });
        }
        public static string ReleaseDispatchBuffers()
        {
            return Try(() => { s_Input.Release(); s_Output.Release(); return "done"; });
        }
    }
}

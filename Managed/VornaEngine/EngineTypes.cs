using System;
using System.Runtime.InteropServices;

namespace VornaEngine
{
    // Engine classes and value types that the native side looks up by name. Their
    // behaviour arrives with the bindings of their subsystems; here they carry their
    // bases and the fields the native side fills.

    public partial class Texture : Object {}
    public partial class RenderTexture : Texture {}
    public partial class Texture2D : Texture {}
    public sealed partial class MovieTexture : Texture {}
    public sealed partial class AudioClip : Object {}
    public sealed partial class AudioListener : Behaviour {}
    // A texture of six faces; unlike the engine's class tree, not a Texture2D.
    public partial class Cubemap : Texture {}
    public class Motion : Object {}
    public sealed partial class AnimationClip : Motion {}
    public partial class Camera : Behaviour {}
    public sealed partial class Shader : Object {}
    public sealed partial class Animation : Behaviour {}
    public partial class Rigidbody : Component {}
    public sealed partial class Light : Behaviour {}
    public partial class Renderer : Component {}
    public class MeshRenderer : Renderer {}
    public sealed partial class AudioSource : Behaviour {}
    public partial class Collider : Component {}
    public partial class ParticleEmitter : Component {}
    public partial class ParticleSystem : Component {}
    public sealed partial class ParticleSystemRenderer : Renderer {}

    [StructLayout(LayoutKind.Sequential)]
    public struct Resolution
    {
        private int m_Width, m_Height, m_RefreshRate;
        public int width { get { return m_Width; } set { m_Width = value; } }
        public int height { get { return m_Height; } set { m_Height = value; } }
        public int refreshRate { get { return m_RefreshRate; } set { m_RefreshRate = value; } }
    }

    // A colour or depth surface: the render texture's instance ID and the native surface
    // handle (0 and null for the screen).
    [StructLayout(LayoutKind.Sequential)]
    public struct RenderBuffer
    {
        internal int m_RenderTextureInstanceID;
        internal IntPtr m_BufferPtr;
        internal RenderBuffer(int renderTextureInstanceID, IntPtr bufferPtr)
        {
            m_RenderTextureInstanceID = renderTextureInstanceID;
            m_BufferPtr = bufferPtr;
        }
    }

    [StructLayout(LayoutKind.Sequential)]
    public partial struct Particle
    {
        private Vector3 m_Position, m_Velocity;
        private float m_Size, m_Rotation, m_AngularVelocity, m_Energy, m_StartEnergy;
        private Color m_Color;
    }

    [StructLayout(LayoutKind.Sequential)]
    public partial struct LayerMask
    {
        private int m_Mask;
        public int value { get { return m_Mask; } set { m_Mask = value; } }
        public static implicit operator int(LayerMask mask) { return mask.m_Mask; }
        public static implicit operator LayerMask(int intVal) { LayerMask mask; mask.m_Mask = intVal; return mask; }
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct CharacterInfo
    {
        public int index;
        public Rect uv;
        public Rect vert;
        public float width;
        public int size;
        public int style;
        public bool flipped;
    }

    // The native curve's key, copied bit for bit: time, value, in slope, out slope.
    [StructLayout(LayoutKind.Sequential)]
    public struct Keyframe
    {
        private float m_Time, m_Value, m_InTangent, m_OutTangent;

        public Keyframe(float time, float value) : this(time, value, 0.0f, 0.0f) {}
        public Keyframe(float time, float value, float inTangent, float outTangent)
        {
            m_Time = time;
            m_Value = value;
            m_InTangent = inTangent;
            m_OutTangent = outTangent;
        }
        public float time { get { return m_Time; } set { m_Time = value; } }
        public float value { get { return m_Value; } set { m_Value = value; } }
        public float inTangent { get { return m_InTangent; } set { m_InTangent = value; } }
        public float outTangent { get { return m_OutTangent; } set { m_OutTangent = value; } }
    }

    [StructLayout(LayoutKind.Sequential)]
    public partial struct BoneWeight
    {
        private float m_Weight0, m_Weight1, m_Weight2, m_Weight3;
        private int m_BoneIndex0, m_BoneIndex1, m_BoneIndex2, m_BoneIndex3;
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct GradientColorKey
    {
        public Color color;
        public float time;
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct GradientAlphaKey
    {
        public float alpha;
        public float time;
    }

    // The state a layer of an animator is in or going to.
    [StructLayout(LayoutKind.Sequential)]
    public struct AnimatorStateInfo
    {
        private int m_Name;
        private float m_NormalizedTime, m_Length;
        private int m_Tag, m_Loop;
        public bool IsName(string name) { return Animator.StringToHash(name) == m_Name; }
        public int nameHash { get { return m_Name; } }
        public float normalizedTime { get { return m_NormalizedTime; } }
        public float length { get { return m_Length; } }
        public int tagHash { get { return m_Tag; } }
        public bool IsTag(string tag) { return Animator.StringToHash(tag) == m_Tag; }
        public bool loop { get { return m_Loop != 0; } }
    }

    // The transition a layer of an animator is in.
    [StructLayout(LayoutKind.Sequential)]
    public struct AnimatorTransitionInfo
    {
        private int m_Name, m_UserName;
        private float m_NormalizedTime;
        public bool IsName(string name) { return Animator.StringToHash(name) == m_Name; }
        public bool IsUserName(string name) { return Animator.StringToHash(name) == m_UserName; }
        public int nameHash { get { return m_Name; } }
        public int userNameHash { get { return m_UserName; } }
        public float normalizedTime { get { return m_NormalizedTime; } }
    }

    // One clip a layer's state plays, with its weight in the last evaluation.
    [StructLayout(LayoutKind.Sequential)]
    public struct AnimationInfo
    {
        private AnimationClip m_Clip;
        private float m_Weight;
        public AnimationClip clip { get { return m_Clip; } }
        public float weight { get { return m_Weight; } }
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct WebCamDevice
    {
        internal string m_Name;
        internal int m_Flags;
        public string name { get { return m_Name; } }
        public bool isFrontFacing { get { return (m_Flags & 1) != 0; } }
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct CacheIndex
    {
        public string name;
        public int bytesUsed;
        public int expires;
    }

    // Backed by a native event: m_Ptr is the event, m_Source the AnimationEventSource (1 for a
    // script's own event, which it frees; 0 for the event handed to an animation event callback,
    // whose m_Ptr is cleared after the call).
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class AnimationEvent
    {
        internal IntPtr m_Ptr;
        internal int m_Source;

        public AnimationEvent()
        {
            m_Source = 1;
            Create();
        }

        ~AnimationEvent()
        {
            if (m_Source == 1)
                Destroy();
        }
    }

    // Objects backed by native memory: m_Ptr is the native object.
    [StructLayout(LayoutKind.Sequential)]
    public class YieldInstruction {}

    [StructLayout(LayoutKind.Sequential)]
    public sealed class WaitForSeconds : YieldInstruction
    {
        internal float m_Seconds;
        public WaitForSeconds(float seconds) { m_Seconds = seconds; }
    }

    public sealed class WaitForFixedUpdate : YieldInstruction {}
    public sealed class WaitForEndOfFrame : YieldInstruction {}

    // Made by the engine only: m_Ptr is the native coroutine, freed through the finalizer.
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class Coroutine : YieldInstruction
    {
        internal IntPtr m_Ptr;
        private Coroutine() {}
        ~Coroutine() { ReleaseCoroutine(); }
    }

    [StructLayout(LayoutKind.Sequential)]
    public partial class AsyncOperation : YieldInstruction
    {
        internal IntPtr m_Ptr;
        // The handle's reference to its native operation goes with the handle.
        ~AsyncOperation()
        {
            if (m_Ptr != IntPtr.Zero)
                InternalDestroy();
        }
    }

    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class AssetBundleCreateRequest : AsyncOperation {}

    [StructLayout(LayoutKind.Sequential)]
    public sealed class AssetBundleRequest : AsyncOperation
    {
        internal Object m_AssetBundle;
        internal string m_Path;
        internal Type m_Type;
    }

    [StructLayout(LayoutKind.Sequential)]
    // A managed handle of the native style: made by the constructor, freed by the finalizer.
    public sealed partial class GUIStyle
    {
        internal IntPtr m_Ptr;
        public GUIStyle() { Init(); }
        ~GUIStyle() { Cleanup(); }
    }

    [StructLayout(LayoutKind.Sequential)]
    // A managed handle of the native curve: made by the constructor, freed by the finalizer.
    public sealed partial class AnimationCurve
    {
        internal IntPtr m_Ptr;
        public AnimationCurve(params Keyframe[] keys) { Init(keys); }
        public AnimationCurve() { Init(null); }
        ~AnimationCurve() { Cleanup(); }
    }

    [StructLayout(LayoutKind.Sequential)]
    // A managed handle of the native gradient: made by the constructor, freed by the finalizer.
    public sealed partial class Gradient
    {
        internal IntPtr m_Ptr;
        public Gradient() { Init(); }
        ~Gradient() { Cleanup(); }
    }

    // Fonts tell scripts when their glyph texture was rebuilt.
    public sealed partial class Font : Object
    {
        public delegate void FontTextureRebuildCallback();
        public event FontTextureRebuildCallback textureRebuildCallback;

        private void InvokeFontTextureRebuildCallback_Internal()
        {
            if (textureRebuildCallback != null)
                textureRebuildCallback();
        }
    }
}

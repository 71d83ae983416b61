using System;
using System.Runtime.InteropServices;

namespace VornaEngine
{
    // Key codes: keyboard keys 0-322, mouse buttons 323-329, joystick buttons 330-569.
    public enum KeyCode
    {
        None = 0,
        Backspace = 8, Tab = 9, Clear = 12, Return = 13, Pause = 19, Escape = 27, Space = 32,
        Alpha0 = 48, Alpha1 = 49, Alpha2 = 50, Alpha3 = 51, Alpha4 = 52,
        Alpha5 = 53, Alpha6 = 54, Alpha7 = 55, Alpha8 = 56, Alpha9 = 57,
        A = 97, B = 98, C = 99, D = 100, E = 101, F = 102, G = 103, H = 104, I = 105, J = 106, K = 107, L = 108,
        M = 109, N = 110, O = 111, P = 112, Q = 113, R = 114, S = 115, T = 116, U = 117, V = 118, W = 119, X = 120,
        Y = 121, Z = 122,
        Delete = 127,
        UpArrow = 273, DownArrow = 274, RightArrow = 275, LeftArrow = 276,
        Insert = 277, Home = 278, End = 279, PageUp = 280, PageDown = 281,
        F1 = 282, F2 = 283, F3 = 284, F4 = 285, F5 = 286, F6 = 287, F7 = 288, F8 = 289, F9 = 290, F10 = 291,
        F11 = 292, F12 = 293, F13 = 294, F14 = 295, F15 = 296,
        Numlock = 300, CapsLock = 301, ScrollLock = 302, RightShift = 303, LeftShift = 304,
        RightControl = 305, LeftControl = 306, RightAlt = 307, LeftAlt = 308,
        Mouse0 = 323, Mouse1 = 324, Mouse2 = 325, Mouse3 = 326, Mouse4 = 327, Mouse5 = 328, Mouse6 = 329,
        JoystickButton0 = 330,
    }

    public enum TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 }
    public enum IMECompositionMode { Auto = 0, On = 1, Off = 2 }
    public enum DeviceOrientation { Unknown = 0 }
    public enum LocationServiceStatus { Stopped = 0, Initializing = 1, Running = 2, Failed = 3 }

    [StructLayout(LayoutKind.Sequential)]
    public partial struct Touch
    {
        int m_FingerId;
        Vector2 m_Position;
        Vector2 m_PositionDelta;
        float m_TimeDelta;
        int m_TapCount;
        int m_Phase;
        public int fingerId { get { return m_FingerId; } }
        public Vector2 position { get { return m_Position; } }
        public Vector2 deltaPosition { get { return m_PositionDelta; } }
        public float deltaTime { get { return m_TimeDelta; } }
        public int tapCount { get { return m_TapCount; } }
        public TouchPhase phase { get { return (TouchPhase)m_Phase; } }
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct AccelerationEvent
    {
        Vector3 m_Acceleration;
        float m_TimeDelta;
        public Vector3 acceleration { get { return m_Acceleration; } }
        public float deltaTime { get { return m_TimeDelta; } }
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct LocationInfo
    {
        float m_Latitude;
        float m_Longitude;
        float m_Altitude;
        float m_HorizontalAccuracy;
        float m_VerticalAccuracy;
        double m_Timestamp;
        public float latitude { get { return m_Latitude; } }
        public float longitude { get { return m_Longitude; } }
        public float altitude { get { return m_Altitude; } }
        public float horizontalAccuracy { get { return m_HorizontalAccuracy; } }
        public float verticalAccuracy { get { return m_VerticalAccuracy; } }
        public double timestamp { get { return m_Timestamp; } }
    }

    public sealed partial class Gyroscope
    {
        readonly int m_GyroIndex;
        internal Gyroscope(int index) { m_GyroIndex = index; }
        public Vector3 rotationRate { get { Vector3 v; rotationRate_Internal(m_GyroIndex, out v); return v; } }
        public Vector3 rotationRateUnbiased { get { Vector3 v; rotationRateUnbiased_Internal(m_GyroIndex, out v); return v; } }
        public Vector3 gravity { get { Vector3 v; gravity_Internal(m_GyroIndex, out v); return v; } }
        public Vector3 userAcceleration { get { Vector3 v; userAcceleration_Internal(m_GyroIndex, out v); return v; } }
        public Quaternion attitude { get { Quaternion q; attitude_Internal(m_GyroIndex, out q); return q; } }
        public bool enabled
        {
            get { return getEnabled_Internal(m_GyroIndex); }
            set { setEnabled_Internal(m_GyroIndex, value); }
        }
        public float updateInterval
        {
            get { return getUpdateInterval_Internal(m_GyroIndex); }
            set { setUpdateInterval_Internal(m_GyroIndex, value); }
        }
    }

    public sealed partial class LocationService
    {
        public LocationInfo lastData { get { LocationInfo v; get_lastData(out v); return v; } }
        public void Start() { Start(10f, 10f); }
        public void Start(float desiredAccuracyInMeters) { Start(desiredAccuracyInMeters, 10f); }
    }

    public sealed partial class Compass
    {
        public Vector3 rawVector { get { Vector3 v; get_rawVector(out v); return v; } }
    }

    public sealed partial class Input
    {
        static readonly LocationService s_Location = new LocationService();
        static readonly Compass s_Compass = new Compass();
        static Gyroscope s_MainGyro;

        public static bool GetKey(KeyCode key) { return GetKeyInt((int)key); }
        public static bool GetKey(string name) { return GetKeyString(name); }
        public static bool GetKeyUp(KeyCode key) { return GetKeyUpInt((int)key); }
        public static bool GetKeyUp(string name) { return GetKeyUpString(name); }
        public static bool GetKeyDown(KeyCode key) { return GetKeyDownInt((int)key); }
        public static bool GetKeyDown(string name) { return GetKeyDownString(name); }

        public static Vector3 mousePosition { get { Vector3 v; get_mousePosition(out v); return v; } }
        public static Vector3 acceleration { get { Vector3 v; get_acceleration(out v); return v; } }
        public static Vector2 compositionCursorPos
        {
            get { Vector2 v; INTERNAL_get_compositionCursorPos(out v); return v; }
            set { INTERNAL_set_compositionCursorPos(ref value); }
        }
        public static AccelerationEvent GetAccelerationEvent(int index)
        {
            AccelerationEvent e;
            GetAccelerationEvent(index, out e);
            return e;
        }
        public static Touch GetTouch(int index)
        {
            Touch t;
            GetTouch(index, out t);
            return t;
        }
        public static Touch[] touches
        {
            get
            {
                int count = touchCount;
                Touch[] all = new Touch[count];
                for (int i = 0; i < count; ++i)
                    all[i] = GetTouch(i);
                return all;
            }
        }
        public static AccelerationEvent[] accelerationEvents
        {
            get
            {
                int count = accelerationEventCount;
                AccelerationEvent[] all = new AccelerationEvent[count];
                for (int i = 0; i < count; ++i)
                    all[i] = GetAccelerationEvent(i);
                return all;
            }
        }
        public static LocationService location { get { return s_Location; } }
        public static Compass compass { get { return s_Compass; } }
        public static Gyroscope gyro
        {
            get
            {
                if (s_MainGyro == null)
                    s_MainGyro = new Gyroscope(mainGyroIndex_Internal());
                return s_MainGyro;
            }
        }
    }
}

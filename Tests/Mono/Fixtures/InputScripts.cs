using System;
using System.Threading;
using VornaEngine;

namespace VornaTests
{
    // Logs what a script sees of the keyboard in each Update.
    public class AnyKeyProbe : MonoBehaviour
    {
        void Update()
        {
            ScriptHooks.Log("any " + Input.anyKey + " " + Input.anyKeyDown + " f5 " + Input.GetKey(KeyCode.F5));
        }
    }

    // Input calls as scripts make them; each answers a text, an exception as its type and message.
    public static class InputCalls
    {
        static string Attempt(Func<object> call)
        {
            try { return call().ToString(); }
            catch (VornaException e) { return "VornaException:" + e.Message; }
            catch (ArgumentException e) { return "ArgumentException:" + e.Message; }
        }
        public static string KeyCodes(int code)
        {
            return Attempt(() => Input.GetKeyInt(code)) + " " + Attempt(() => Input.GetKeyDownInt(code)) + " "
                + Attempt(() => Input.GetKeyUpInt(code));
        }
        public static string KeyNames(string name)
        {
            return Attempt(() => Input.GetKey(name)) + " " + Attempt(() => Input.GetKeyDown(name)) + " "
                + Attempt(() => Input.GetKeyUp(name));
        }
        public static string MouseButtons(int button)
        {
            return Input.GetMouseButton(button) + " " + Input.GetMouseButtonDown(button) + " " + Input.GetMouseButtonUp(button);
        }
        public static string Records()
        {
            return Attempt(() => Input.GetTouch(0)) + " " + Attempt(() => Input.GetTouch(-1)) + " "
                + Attempt(() => Input.GetAccelerationEvent(0)) + " " + Input.touchCount + " " + Input.touches.Length + " "
                + Input.accelerationEventCount + " " + Input.accelerationEvents.Length;
        }
        public static string Location()
        {
            LocationInfo data = Input.location.lastData;
            return Input.location.isEnabledByUser + " " + Input.location.status + " " + data.latitude + " " + data.timestamp;
        }
        public static string Sensors()
        {
            Gyroscope gyro = Input.gyro;
            gyro.enabled = true;
            Quaternion q = gyro.attitude;
            Vector3 raw = Input.compass.rawVector;
            return gyro.enabled + " " + gyro.rotationRate.x + " " + q.x + "," + q.y + "," + q.z + "," + q.w + " "
                + Input.compass.trueHeading + " " + raw.z + " " + Input.compass.enabled + " " + Input.isGyroAvailable + " "
                + Input.acceleration.y + " " + Input.deviceOrientation + " " + Input.multiTouchEnabled;
        }
        public static string State()
        {
            Vector3 mouse = Input.mousePosition;
            return mouse.x + "," + mouse.y + "," + mouse.z + " [" + Input.inputString + "] " + Input.GetAxisRaw("Horizontal")
                + " " + Input.GetButton("Fire1") + " " + Input.GetAxis("No such axis") + " " + Input.GetJoystickNames().Length;
        }
        public static string Ime(int mode, bool eat, float x, float y)
        {
            Input.imeCompositionMode = (IMECompositionMode)mode;
            Input.eatKeyPressOnTextFieldFocus = eat;
            Input.compositionCursorPos = new Vector2(x, y);
            Vector2 cursor = Input.compositionCursorPos;
            return (int)Input.imeCompositionMode + " " + Input.eatKeyPressOnTextFieldFocus + " " + cursor.x + "," + cursor.y
                + " [" + Input.compositionString + "] " + Input.imeIsSelected;
        }
        public static string TouchPointer(IntPtr pointer)
        {
            VornaEngine.Object wrapper = Touch.Internal_GetPtr(pointer);
            return (object)wrapper == null ? "null" : wrapper.GetType().Name;
        }
        public static bool Reset() { Input.ResetInputAxes(); return true; }
        public static string Joysticks()
        {
            return string.Join(",", Input.GetJoystickNames()) + " " + Input.GetAxis("Second Stick Y");
        }
        public static string KeyOnAnotherThread()
        {
            string result = "no exception";
            Thread t = new Thread(() => { result = Attempt(() => Input.GetKey(KeyCode.Space)); });
            t.Start();
            t.Join();
            return result;
        }
    }
}

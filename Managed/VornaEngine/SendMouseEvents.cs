namespace VornaEngine
{
    // Mouse-over and click messages to the game object under the mouse, sent once a frame by
    // the player loop: the front-most camera whose screen rectangle holds the mouse casts a
    // ray through it and the first collider hit names the object.
    internal static class SendMouseEvents
    {
        static GameObject s_Over;      // under the mouse at the last call
        static GameObject s_Pressed;   // where the left button went down, until it goes up

        // mouseUsed: 1 when the GUI took the mouse this frame, so no object is under it.
        // screenCamerasOnly: 1 skips cameras that draw into render textures.
        static void DoSendMouseEvents(int mouseUsed, int screenCamerasOnly)
        {
            GameObject hit = mouseUsed != 0 ? null : FindObjectUnderMouse(screenCamerasOnly != 0);

            // A press and its release may fall into one frame: both are sent, in that order.
            bool down = Input.GetMouseButtonDown(0);
            if (down)
            {
                s_Pressed = hit;
                Send(s_Pressed, "OnMouseDown");
            }
            if (Input.GetMouseButtonUp(0))
            {
                Send(s_Pressed, "OnMouseUp");
                if (s_Pressed != null && s_Pressed == hit)
                    Send(s_Pressed, "OnMouseUpAsButton");
                s_Pressed = null;
            }
            else if (!down && s_Pressed != null && Input.GetMouseButton(0))
                Send(s_Pressed, "OnMouseDrag");

            if (hit != s_Over)
            {
                Send(s_Over, "OnMouseExit");
                s_Over = hit;
                Send(s_Over, "OnMouseEnter");
            }
            Send(s_Over, "OnMouseOver");
        }

        static GameObject FindObjectUnderMouse(bool screenCamerasOnly)
        {
            Vector3 mouse = Input.mousePosition;
            Camera[] cameras = Camera.allCameras;
            if (cameras == null)
                return null;
            Camera best = null;
            GameObject bestHit = null;
            foreach (Camera camera in cameras)
            {
                if (camera == null || (screenCamerasOnly && camera.targetTexture != null))
                    continue;
                if (best != null && camera.depth <= best.depth)
                    continue;
                Rect area = camera.pixelRect;
                if (mouse.x < area.x || mouse.x >= area.x + area.width || mouse.y < area.y || mouse.y >= area.y + area.height)
                    continue;
                // A camera in front covers the ones behind it even where its ray hits nothing.
                best = camera;
                bestHit = null;
                Ray ray = camera.ScreenPointToRay(mouse);
                float distance = camera.farClipPlane - camera.nearClipPlane;
                RaycastHit info;
                if (Physics.Raycast(ray.origin, ray.direction, out info, distance, camera.cullingMask & Physics.kDefaultRaycastLayers)
                    && info.collider != null)
                    bestHit = info.collider.gameObject;
            }
            return bestHit;
        }

        // A destroyed object compares equal to null and gets nothing.
        static void Send(GameObject target, string message)
        {
            if (target != null)
                target.SendMessage(message, null, 1);
        }
    }
}

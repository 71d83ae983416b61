namespace VornaEngine
{
    // The hidden dialog object's script while a RequestUserAuthorization waits: the user's
    // answer completes the request. Only this class's replies are taken.
    internal sealed class UserAuthorizationDialog : MonoBehaviour
    {
        const float kWidth = 320, kHeight = 90;

        void OnGUI()
        {
            Rect box = new Rect((Screen.width - kWidth) * 0.5f, (Screen.height - kHeight) * 0.5f, kWidth, kHeight);
            GUI.Box(box, "The game asks to use the webcam or microphone.");
            if (GUI.Button(new Rect(box.x + 20, box.y + 50, 120, 25), "Allow"))
                Answer(true);
            if (GUI.Button(new Rect(box.x + kWidth - 140, box.y + 50, 120, 25), "Deny"))
                Answer(false);
        }

        void Answer(bool allowed)
        {
            Application.ReplyToUserAuthorizationRequest(allowed, false);
        }
    }
}

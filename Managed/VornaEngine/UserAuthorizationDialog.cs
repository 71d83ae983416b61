namespace VornaEngine
{
    // The hidden dialog object's script while a RequestUserAuthorization waits: the user's
    // answer completes the request. Only this class's replies are taken.
    internal sealed class UserAuthorizationDialog : MonoBehaviour
    {
        void Answer(bool allowed)
        {
            Application.ReplyToUserAuthorizationRequest(allowed, false);
        }
    }
}

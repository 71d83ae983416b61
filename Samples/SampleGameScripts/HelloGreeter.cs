using System;
using VornaEngine;

// Sets its GUI text (stored as "Hi") to "Hello" and logs it as read back ("GUI text: ..."), then
// logs the middle of a gradient from black to white as "Gradient at 0.5: <r> <g> <b> <a>" in bytes.
public class HelloGreeter : MonoBehaviour
{
    void Start()
    {
        GUIText text = GetComponent<GUIText>();
        text.text = "Hello";
        Debug.Log("GUI text: " + text.text);
        Gradient gradient = new Gradient();
        GradientColorKey black, white;
        black.color = new Color(0, 0, 0, 1);
        black.time = 0;
        white.color = new Color(1, 1, 1, 1);
        white.time = 1;
        GradientAlphaKey opaque;
        opaque.alpha = 1;
        opaque.time = 0;
        gradient.SetKeys(new GradientColorKey[] { black, white }, new GradientAlphaKey[] { opaque });
        Color c = gradient.Evaluate(0.5f);
        Debug.Log("Gradient at 0.5: " + Math.Round(c.r * 255) + " " + Math.Round(c.g * 255) + " " + Math.Round(c.b * 255) +
                  " " + Math.Round(c.a * 255));
    }
}

using System;
using VornaEngine;

// Sets its GUI text (stored as "Hi") to "Hello" and reports it as read back ("GUI text: ...", the
// check "GUI text"), then the middle of a gradient from black to white as "Gradient at 0.5: <r>
// <g> <b> <a>" in bytes (the check "Gradient": 127 or 128 grey, opaque).
public class HelloGreeter : MonoBehaviour
{
    void Start()
    {
        GUIText text = GetComponent<GUIText>();
        text.text = "Hello";
        SampleChecks.Report("GUI text", text.text == "Hello", "GUI text: " + text.text);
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
        double r = Math.Round(c.r * 255), g = Math.Round(c.g * 255), b = Math.Round(c.b * 255), a = Math.Round(c.a * 255);
        SampleChecks.Report("Gradient", r >= 127 && r <= 128 && g == r && b == r && a == 255,
                            "Gradient at 0.5: " + r + " " + g + " " + b + " " + a);
    }
}

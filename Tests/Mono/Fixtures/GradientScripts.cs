// Scripts of the gradient binding tests: each answers a text the native test compares.
using System;
using System.Threading;
using VornaEngine;

namespace VornaTests
{
    public static class GradientCalls
    {
        static string Bytes(Color c)
        {
            return Math.Round(c.r * 255) + "," + Math.Round(c.g * 255) + "," + Math.Round(c.b * 255) + "," + Math.Round(c.a * 255);
        }

        static GradientColorKey ColorKey(float r, float g, float b, float time)
        {
            GradientColorKey key;
            key.color = new Color(r, g, b, 1);
            key.time = time;
            return key;
        }

        static GradientAlphaKey AlphaKey(float alpha, float time)
        {
            GradientAlphaKey key;
            key.alpha = alpha;
            key.time = time;
            return key;
        }

        // Black at 0 and red at 1, opaque to half transparent.
        static Gradient BlackToRed()
        {
            Gradient g = new Gradient();
            g.SetKeys(new GradientColorKey[] { ColorKey(0, 0, 0, 0), ColorKey(1, 0, 0, 1) },
                      new GradientAlphaKey[] { AlphaKey(1, 0), AlphaKey(0.5f, 1) });
            return g;
        }

        // A fresh gradient at 0, 0.5 and 1; then the keyed one below, at and above its range.
        public static string Evaluate()
        {
            Gradient fresh = new Gradient();
            Gradient g = BlackToRed();
            return Bytes(fresh.Evaluate(0)) + " " + Bytes(fresh.Evaluate(0.5f)) + " " + Bytes(fresh.Evaluate(1)) + " | " +
                   Bytes(g.Evaluate(-0.5f)) + " " + Bytes(g.Evaluate(0)) + " " + Bytes(g.Evaluate(0.5f)) + " " +
                   Bytes(g.Evaluate(7)) + " " + Bytes(g.Evaluate(1));
        }

        // Key lists the gradient refuses or reshapes: the colours at 0, 0.5 and 1 after each.
        public static string Keys(string which)
        {
            Gradient g = BlackToRed();
            GradientAlphaKey[] opaque = { AlphaKey(1, 0) };
            switch (which)
            {
                case "nine":
                case "eight":
                    GradientColorKey[] many = new GradientColorKey[which == "nine" ? 9 : 8];
                    for (int i = 0; i < many.Length; ++i)
                        many[i] = ColorKey(0, 1, 0, i / 8.0f);
                    g.SetKeys(many, opaque);
                    break;
                case "nineAlpha":
                    g.SetKeys(new GradientColorKey[] { ColorKey(0, 0, 1, 0) }, new GradientAlphaKey[9]);
                    break;
                case "nullColor":
                    g.SetKeys(null, opaque);
                    break;
                case "nullAlpha":
                    g.SetKeys(new GradientColorKey[] { ColorKey(0, 0, 1, 0) }, null);
                    break;
                case "unsorted":
                    g.SetKeys(new GradientColorKey[] { ColorKey(0, 0, 1, 0.8f), ColorKey(0, 1, 0, 0.2f) }, opaque);
                    break;
                case "one":
                    g.SetKeys(new GradientColorKey[] { ColorKey(0, 0, 1, 0.3f) }, opaque);
                    break;
                case "empty":
                    g.SetKeys(new GradientColorKey[0], new GradientAlphaKey[0]);
                    break;
            }
            return Bytes(g.Evaluate(0)) + " " + Bytes(g.Evaluate(0.5f)) + " " + Bytes(g.Evaluate(1));
        }

        // Evaluate and SetKeys on a gradient whose native object is gone.
        public static string AfterCleanup()
        {
            Gradient g = new Gradient();
            g.Cleanup();
            string text = "";
            try { g.Evaluate(7); text += "evaluated"; }
            catch (NullReferenceException e) { text += "NRE[" + e.Message + "]"; }
            try { g.SetKeys(new GradientColorKey[1], new GradientAlphaKey[1]); text += " keyed"; }
            catch (NullReferenceException e) { text += " NRE[" + e.Message + "]"; }
            return text;
        }

        // Every call of a gradient on a thread of its own.
        public static string OffMainThread()
        {
            string text = "not run";
            Thread worker = new Thread(() =>
            {
                try
                {
                    Gradient g = BlackToRed();
                    text = Bytes(g.Evaluate(1));
                    g.Cleanup();
                }
                catch (Exception e) { text = e.GetType().Name + ": " + e.Message; }
            });
            worker.Start();
            worker.Join();
            return text;
        }
    }
}

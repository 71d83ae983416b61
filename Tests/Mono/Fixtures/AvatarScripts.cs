// Scripts of the Avatar binding tests: each takes the avatar the native test made and answers
// with a text.
using System;
using System.Globalization;
using VornaEngine;

namespace VornaTests
{
    public static class AvatarCalls
    {
        internal static bool s_Sink;

        public static string Query(Avatar avatar)
        {
            return avatar.isValid + " " + avatar.isHuman;
        }

        // Feet spacing 0.25, the left knee's z limit -30..120 degrees.
        public static string Tune(Avatar avatar)
        {
            avatar.SetParameter(6, 0.25f);
            avatar.SetMuscleMinMax(21, -30.0f, 120.0f);
            avatar.SetParameter(7, 9.0f);
            avatar.SetMuscleMinMax(92, 1.0f, 2.0f);
            return "tuned";
        }

        // Every call on the avatar, each caught on its own.
        public static string Each(Avatar avatar)
        {
            return CallResults.Raised(() => s_Sink = avatar.isValid) + " | " + CallResults.Raised(() => s_Sink = avatar.isHuman) + " | " +
                   CallResults.Raised(() => avatar.SetMuscleMinMax(0, -1.0f, 1.0f)) + " | " + CallResults.Raised(() => avatar.SetParameter(0, 1.0f));
        }
    }
}

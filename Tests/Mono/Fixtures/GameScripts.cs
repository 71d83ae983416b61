using System;
using VornaEngine;

namespace VornaGame
{
    // A game's scripts: loaded by the Mono manager from "Managed/VornaGame.dll".
    public partial class GameLog {}

    public class Player : MonoBehaviour {}
    public class Settings : ScriptableObject {}

    public static class Game
    {
        public static int Add(int a, int b) { return a + b; }

        public static void LogFromScript() { Report("script says hello"); }
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.NoInlining)]
        static void Report(string text) { GameLog.Error(text); }

        public static void Throw() { Fail(); }
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.NoInlining)]
        static void Fail() { throw new InvalidOperationException("game failure"); }
    }
}

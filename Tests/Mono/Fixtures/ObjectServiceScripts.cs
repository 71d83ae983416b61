using System;
using System.Collections;
using System.Collections.Generic;
using VornaEngine;

namespace VornaTests
{
    // ---- scriptable objects
    public class CountingAsset : ScriptableObject
    {
        public int constructed;
        public CountingAsset() { constructed++; }
        void OnEnable() { ScriptHooks.Log("CountingAsset.OnEnable"); }
    }
    public class DerivedAsset : CountingAsset {}

    // ---- search and component queries
    public class BaseFinder : MonoBehaviour {}
    public class DerivedFinder : BaseFinder {}
    public class OtherFinder : MonoBehaviour {}

    // ---- messages: every handler logs "<class>.<method>"
    public class Pinged : MonoBehaviour
    {
        void Ping() { ScriptHooks.Log(GetType().Name + ".Ping"); }
    }
    public class PingA : Pinged {}
    public class PingB : Pinged {}
    public class PingC : Pinged {}
    // Each of these changes its game object while the message walks it.
    public class PingAddsB : MonoBehaviour
    {
        void Ping() { ScriptHooks.Log("PingAddsB.Ping"); ScriptHooks.AddScript(this, "PingB"); }
    }
    public class PingDestroysTarget : MonoBehaviour
    {
        void Ping(VornaEngine.Object target) { ScriptHooks.Log("PingDestroysTarget.Ping"); ScriptHooks.DestroyImmediate(target); }
    }
    public class PingDestroysOwnObject : MonoBehaviour
    {
        void Ping() { ScriptHooks.Log("PingDestroysOwnObject.Ping"); ScriptHooks.DestroyGameObjectOf(this); }
    }
    public class PingCoroutine : MonoBehaviour
    {
        IEnumerator Ping()
        {
            ScriptHooks.Log("PingCoroutine.Ping 1");
            yield return null;
            ScriptHooks.Log("PingCoroutine.Ping 2");
        }
    }

    // ---- destruction
    public class DestroyWatch : MonoBehaviour
    {
        void Update() { ScriptHooks.Log(GetType().Name + ".Update"); }
        void OnDisable() { ScriptHooks.Log(GetType().Name + ".OnDisable"); }
    }
    public class WatchRoot : DestroyWatch {}
    public class WatchChild : DestroyWatch {}
    public class WatchGrandchild : DestroyWatch {}

    // ---- the list storage field
    public class ListHolder
    {
        public List<int> numbers;
        public int[] plain;
        public Dictionary<int, int> map;
    }
}

namespace VornaTests
{
    // Waits for an asynchronous load handed in by the test.
    public class LoadWaiter : MonoBehaviour
    {
        IEnumerator WaitFor(AsyncOperation operation)
        {
            ScriptHooks.Log("LoadWaiter.waiting");
            yield return operation;
            ScriptHooks.Log("LoadWaiter.loaded");
        }
    }
}

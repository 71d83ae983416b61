using System;
using System.Collections;
using VornaEngine;

namespace VornaTests
{
    // ---- coroutine fixtures: steps are logged as they run, so the order against Update,
    // LateUpdate and FixedUpdate shows the pass in which a coroutine resumed.
    public class FrameLogger : MonoBehaviour
    {
        protected void Log(string text) { ScriptHooks.Log(text); }
        void FixedUpdate() { Log("FixedUpdate"); }
        void Update() { Log("Update"); OnUpdate(); }
        void LateUpdate() { Log("LateUpdate"); }
        protected virtual void OnUpdate() {}
    }

    public class StartsInUpdate : FrameLogger
    {
        bool started;
        protected override void OnUpdate()
        {
            if (started) return;
            started = true;
            StartCoroutine(Steps());
        }
        IEnumerator Steps()
        {
            Log("step 0");
            yield return null;
            Log("step 1");
            yield return null;
            Log("step 2");
        }
    }

    public class Waits : FrameLogger
    {
        IEnumerator Wait(object what) { Log("before"); yield return what; Log("after"); }
        IEnumerator SecondsZero() { return Wait(new WaitForSeconds(0)); }
        IEnumerator SecondsOneAndAHalf() { return Wait(new WaitForSeconds(1.5f)); }
        IEnumerator FixedUpdateWait() { return Wait(new WaitForFixedUpdate()); }
        IEnumerator EndOfFrame() { return Wait(new WaitForEndOfFrame()); }
        IEnumerator PlainObject() { return Wait("any object"); }
        IEnumerator Immediate() { Log("ran"); yield break; }
        IEnumerator Throws() { Log("before"); yield return null; throw new InvalidOperationException("step failed"); }
        IEnumerator Forever() { while (true) { Log("tick"); yield return null; } }
        IEnumerator Named() { Log("named"); yield return new WaitForSeconds(0); Log("named resumed"); }
        public void StartNamedAndEnumerator()
        {
            StartCoroutine("Named");
            StartCoroutine(Named());
        }
        public void StopNamed() { StopCoroutine("Named"); }
        public void StopAll() { StopAllCoroutines(); }
        public void StopNull() { StopCoroutine(null); Log("stopped null"); }
        public void StartImmediate()
        {
            Log(StartCoroutine(Immediate()) == null ? "no handle" : "handle");
        }
        public void StartNullRoutine()
        {
            try { StartCoroutine((IEnumerator)null); }
            catch (NullReferenceException e) { Log("NullReferenceException " + e.Message); }
        }
    }

    // Coroutines that wait for each other.
    public class Chains : FrameLogger
    {
        Coroutine shared;
        IEnumerator Frames(string name, int frames)
        {
            for (int i = 0; i < frames; i++) yield return null;
            Log(name + " done");
        }
        IEnumerator WaitFor(string name, Coroutine other)
        {
            Log(name + " waits");
            yield return other;
            Log(name + " resumed");
        }
        public void WaitForRunning()
        {
            StartCoroutine(WaitFor("waiter", StartCoroutine(Frames("inner", 2))));
        }
        IEnumerator WaitForFinished()
        {
            Coroutine inner = StartCoroutine(Frames("inner", 1));
            yield return null;
            yield return null;
            Log("outer waits");
            yield return inner;
            Log("outer resumed");
        }
        public void StartWaitForFinished() { StartCoroutine(WaitForFinished()); }
        public void TwoWaiters()
        {
            shared = StartCoroutine(Frames("shared", 2));
            StartCoroutine(WaitFor("first", shared));
            StartCoroutine(WaitFor("second", shared));
        }
    }

    // Coroutines waiting for an asynchronous operation.
    public class OperationWaiter : FrameLogger
    {
        IEnumerator WaitFor(string name, AsyncOperation operation)
        {
            Log(name + " waits");
            yield return operation;
            Log(name + " resumed");
        }
        public void WaitOnce(AsyncOperation operation) { StartCoroutine(WaitFor("first", operation)); }
        public void WaitTwice(AsyncOperation operation)
        {
            StartCoroutine(WaitFor("first", operation));
            StartCoroutine(WaitFor("second", operation));
        }
    }

    public class DownloadWaiter : FrameLogger
    {
        IEnumerator WaitFor(WWW request) { Log("waits"); yield return request; Log("resumed"); }
        public void WaitOnce(WWW request) { StartCoroutine("WaitFor", request); }
        public void StopNamed() { StopCoroutine("WaitFor"); }
        public void StopAll() { StopAllCoroutines(); }
    }

    // Many short coroutines whose handles are dropped at once, collected while others run.
    public class HandleChurn : MonoBehaviour
    {
        IEnumerator Short(int frames) { for (int i = 0; i < frames; i++) yield return null; }
        public void Churn()
        {
            for (int i = 0; i < 200; i++)
                StartCoroutine(Short(i % 3));
            GC.Collect();
            GC.WaitForPendingFinalizers();
        }
        public void Collect()
        {
            GC.Collect();
            GC.WaitForPendingFinalizers();
        }
    }

    // ---- Invoke fixtures
    public class Invoker : FrameLogger
    {
        public bool invokeInUpdate;
        void Ping() { Log("Ping"); }
        void Pong() { Log("Pong"); }
        protected override void OnUpdate()
        {
            if (!invokeInUpdate) return;
            invokeInUpdate = false;
            Invoke("Ping", 0);
        }
        public void InvokeInNextUpdate() { invokeInUpdate = true; }
        public void TryRepeat(float rate)
        {
            try { InvokeRepeating("Ping", 0, rate); Log("scheduled"); }
            catch (VornaException e) { Log("VornaException: " + e.Message); }
        }
        public void PingLater() { Invoke("Ping", 0.5f); }
        public void PingAndPong() { InvokeRepeating("Ping", 1, 1); Invoke("Pong", 1); }
        public void Missing() { Invoke("NoSuchMethod", 0); }
        public void CancelPing() { CancelInvoke("Ping"); }
        public void CancelAll() { CancelInvoke(); }
        public void Report()
        {
            Log("IsInvoking " + IsInvoking() + " Ping " + IsInvoking("Ping") + " Pong " + IsInvoking("Pong"));
        }
    }
}

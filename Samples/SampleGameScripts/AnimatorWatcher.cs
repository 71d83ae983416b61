using System;
using System.Globalization;
using VornaEngine;

// Watches its own object, whose Animator plays the controller's looping state "Sway" from the
// level's start: the clip "SampleSway" (one second) moves the child "Hips" in x from 0 to 1 in a
// straight line, so after each frame's animator write Hips stands at x = the fraction of the
// state's normalised time, at the y of its stored position (1, no curve drives it). At frame 10 it
// checks the avatar, the layer and the float parameter "Speed" (default 1, then set to 0.5 and read
// back); every frame until the state's time has passed 1.5 (in its second cycle) and at frames 10,
// 20 and 30, after the animators' step, it checks Hips against the state's time (an exception
// otherwise); it logs the state's time and Hips' position at frames 10, 20 and 30 and once at the
// first frame past 1.5.
public class AnimatorWatcher : MonoBehaviour
{
    int m_Frames;
    bool m_Looped;

    void LateUpdate()
    {
        ++m_Frames;
        bool logged = m_Frames == 10 || m_Frames == 20 || m_Frames == 30;
        if (!logged && m_Looped)
            return;
        Animator animator = GetComponent<Animator>();
        if (animator == null)
            throw new Exception("Animator watcher found no Animator");
        if (m_Frames == 10)
        {
            if (animator.isHuman || animator.avatar == null || !animator.avatar.isValid || animator.layerCount != 1 ||
                animator.GetLayerName(0) != "Base Layer")
                throw new Exception("Animator watcher found another rig: human " + animator.isHuman + ", layers " +
                                    animator.layerCount);
            float speed = animator.GetFloat("Speed");
            animator.SetFloat(Animator.StringToHash("Speed"), 0.5f);
            if (speed != 1.0f || animator.GetFloat("Speed") != 0.5f)
                throw new Exception("Animator watcher read Speed " + speed + " then " + animator.GetFloat("Speed"));
            Debug.Log("Animator parameter Speed: 1 set to 0.5");
        }
        AnimatorStateInfo state = animator.GetCurrentAnimatorStateInfo(0);
        if (!state.IsName("Sway"))
            throw new Exception("Animator watcher found its layer in another state than \"Sway\"");
        Transform hips = transform.Find("Hips");
        if (hips == null)
            throw new Exception("Animator watcher found no child \"Hips\"");
        double time = state.normalizedTime;
        double t = time - Math.Floor(time);
        Vector3 p = hips.localPosition;
        // Across the loop's seam x may stand at either end.
        double off = Math.Abs(p.x - t);
        off = Math.Min(off, Math.Abs(1.0 - off));
        if (time <= 0.0 || off > 1e-4 || Math.Abs(p.y - 1.0) > 1e-6 || Math.Abs(p.z) > 1e-6)
            throw new Exception(String.Format(CultureInfo.InvariantCulture,
                "Animator watched at frame {0} (time {1}): Hips stands at ({2}, {3}, {4}), expected x {5}",
                m_Frames, time, p.x, p.y, p.z, t));
        if (!m_Looped && time >= 1.5)
        {
            m_Looped = true;
            Debug.Log(String.Format(CultureInfo.InvariantCulture, "Animator looped at frame {0}: state Sway at {1:F4}, Hips x {2:F4}",
                                    m_Frames, time, p.x));
        }
        if (!logged)
            return;
        Debug.Log(String.Format(CultureInfo.InvariantCulture,
                                "Animator watched at frame {0}: state Sway at {1:F4}, Hips at ({2:F4}, {3:F4}, {4:F4})", m_Frames,
                                time, p.x, p.y, p.z));
    }
}

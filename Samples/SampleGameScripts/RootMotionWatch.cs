using System;
using System.Collections.Generic;
using System.Globalization;
using VornaEngine;

// A humanoid (HumanoidRig) that plays the clip "HumanoidStep" with root motion: the clip's body
// moves 2 units along x over its second, which the animator moves onto this object. From the first
// evaluated frame to the state's time 0.6 it checks that the object moved along x by twice the
// state's progress, not along y or z, and that the hips stayed above the object (the body's motion
// is carried by the object, not added once more to the bones); the check "Root motion" reports.
public class RootMotionWatch : MonoBehaviour
{
    public Avatar avatar;
    public RuntimeAnimatorController controller;
    public Mesh boneMesh;
    public Material material;

    const float kUnitsPerClip = 2.0f;
    Dictionary<string, Transform> m_Bones;
    Animator m_Animator;
    Vector3 m_From;
    float m_FromTime;
    bool m_Started, m_Reported;

    void Start()
    {
        m_Bones = HumanoidRig.Build(gameObject, avatar, controller, boneMesh, material, true);
        m_Animator = GetComponent<Animator>();
    }

    void LateUpdate()
    {
        if (m_Reported || m_Animator == null)
            return;
        float n = m_Animator.GetCurrentAnimatorStateInfo(0).normalizedTime;
        if (!m_Started)
        {
            if (n <= 0)
                return;
            m_Started = true;
            m_From = transform.position;
            m_FromTime = n;
            return;
        }
        if (n < 0.6f && Time.timeSinceLevelLoad < 5.0f)
            return;
        m_Reported = true;
        Vector3 at = transform.position, hips = m_Bones["Hips"].position;
        double expected = kUnitsPerClip * (n - m_FromTime);
        double dx = at.x - m_From.x;
        bool held = m_Animator.applyRootMotion && Math.Abs(dx - expected) < 0.02 && Math.Abs(at.y - m_From.y) < 1e-3 &&
                    Math.Abs(at.z - m_From.z) < 1e-3 && Math.Abs(hips.x - at.x) < 0.1 && expected > 0.5;
        SampleChecks.Report("Root motion", held, String.Format(CultureInfo.InvariantCulture,
            "Root motion from state time {0:F3} to {1:F3}: the object moved ({2:F4}, {3:F4}, {4:F4}), expected x {5:F4}; the hips at x {6:F3} over the object's {7:F3}",
            m_FromTime, n, dx, at.y - m_From.y, at.z - m_From.z, expected, hips.x, at.x));
    }
}

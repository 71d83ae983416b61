using System;
using System.Collections.Generic;
using System.Globalization;
using VornaEngine;

// A humanoid (HumanoidRig) that plays, without root motion, the clip "HumanoidStep": its left knee
// bends from 0 to 1 radian about the lower leg's z axis over the clip's second. Once its first
// pose is written, the right hand's IK goal is set, every IK pass, at a point within the arm's
// reach (the upper arm's place plus kReach), marked by a cube. Halfway through the clip it checks
// the retargeted knee (the lower leg's local rotation that the muscle's value at the state's time
// gives) and the hand on its goal; the check "Humanoid IK" reports.
public class HumanoidReach : MonoBehaviour
{
    public Avatar avatar;
    public RuntimeAnimatorController controller;
    public Mesh boneMesh;
    public Material material;
    public Material goalMaterial;

    static readonly Vector3 kReach = new Vector3(0.15f, 0.2f, 0.25f);
    Dictionary<string, Transform> m_Bones;
    Animator m_Animator;
    Vector3 m_Goal;
    bool m_HasGoal, m_Reported;
    int m_IKPasses;

    void Start()
    {
        m_Bones = HumanoidRig.Build(gameObject, avatar, controller, boneMesh, material, false);
        m_Animator = GetComponent<Animator>();
    }

    void OnAnimatorIK(int layer)
    {
        if (!m_HasGoal)
            return;
        ++m_IKPasses;
        m_Animator.SetIKPosition(AvatarIKGoal.RightHand, m_Goal);
        m_Animator.SetIKPositionWeight(AvatarIKGoal.RightHand, 1.0f);
    }

    static double Distance(Vector3 a, Vector3 b)
    {
        return Math.Sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
    }

    void LateUpdate()
    {
        if (m_Reported || m_Animator == null)
            return;
        if (!m_HasGoal)
        {
            m_HasGoal = true;
            Vector3 shoulder = m_Bones["RightUpperArm"].position;
            m_Goal = new Vector3(shoulder.x + kReach.x, shoulder.y + kReach.y, shoulder.z + kReach.z);
            if (boneMesh != null)
            {
                GameObject marker = new GameObject("Reach Goal");
                marker.transform.position = m_Goal;
                marker.transform.localScale = new Vector3(0.1f, 0.1f, 0.1f);
                marker.AddComponent<MeshFilter>().sharedMesh = boneMesh;
                marker.AddComponent<MeshRenderer>().sharedMaterial = goalMaterial;
            }
            return;
        }
        float n = m_Animator.GetCurrentAnimatorStateInfo(0).normalizedTime;
        if (n < 0.5f && Time.timeSinceLevelLoad < 5.0f)
            return;
        m_Reported = true;
        // The knee's muscle at the state's time (the clip rises linearly over its second) as a turn
        // about z of that many radians.
        double m = Math.Min(Math.Max(n, 0.0), 1.0);
        Quaternion knee = m_Bones["LeftLowerLeg"].localRotation;
        double sign = knee.w < 0 ? -1 : 1;
        double kneeOff = Math.Max(Math.Max(Math.Abs(knee.x), Math.Abs(knee.y)),
                                  Math.Max(Math.Abs(sign * knee.z - Math.Sin(m / 2)), Math.Abs(sign * knee.w - Math.Cos(m / 2))));
        Vector3 hand = m_Bones["RightHand"].position;
        double handOff = Distance(hand, m_Goal);
        bool held = m_Animator.isHuman && m_IKPasses > 0 && kneeOff < 1e-3 && handOff < 0.01;
        SampleChecks.Report("Humanoid IK", held, String.Format(CultureInfo.InvariantCulture,
            "Humanoid IK at state time {0:F3}: human {1}, {2} IK passes, left knee turned ({3:F4}, {4:F4}, {5:F4}, {6:F4}) for muscle {7:F3} (off {8:F5}), right hand at ({9:F3}, {10:F3}, {11:F3}), {12:F4} from its goal",
            n, m_Animator.isHuman, m_IKPasses, knee.x, knee.y, knee.z, knee.w, m, kneeOff, hand.x, hand.y, hand.z, handOff));
    }
}

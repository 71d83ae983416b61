using System.Collections.Generic;
using VornaEngine;

// The showcase's occlusion scene: its camera (disabled, rendered by this script) stands before the
// baked wall and then past it. Check "Occlusion": from before the wall the wall and the box before
// it are drawn while the baked box and the dynamic box behind the wall are culled; once the camera
// has moved past the wall both of those are drawn. A renderer counts as drawn when the render made
// it visible; each render comes two frames after the last, so that what the previous one saw has
// gone invisible by then (the check waits for that).
public class OcclusionCheck : MonoBehaviour
{
    public const string kCheck = "Occlusion";
    const float kStartSeconds = 0.5f;
    const float kGiveUpSeconds = 8;

    public Renderer wall;
    public Renderer before;
    public Renderer behind;
    public Renderer hidden;

    int m_Step;
    int m_NextFrame;
    readonly List<string> m_Problems = new List<string>();
    string m_Seen = "";

    void Update()
    {
        if (m_Step >= 2 || Time.timeSinceLevelLoad < kStartSeconds || Time.frameCount < m_NextFrame)
            return;
        Camera camera = GetComponent<Camera>();
        if (m_Step == 1)
        {
            // Past the wall, looking back along -y at the boxes behind it.
            transform.position = new Vector3(45, 9.5f, 5);
            transform.rotation = new Quaternion(0.707106781f, 0, 0, 0.707106781f);
        }
        if (wall.isVisible || before.isVisible || behind.isVisible || hidden.isVisible)
        {
            // Something else still sees the scene: wait for a frame where nothing does.
            if (Time.timeSinceLevelLoad > kGiveUpSeconds)
            {
                m_Problems.Add("the scene never went unseen before render " + (m_Step + 1));
                m_Step = 2;
                Finish();
            }
            return;
        }
        camera.useOcclusionCulling = true;
        camera.Render();
        m_Seen += (m_Step == 0 ? "before the wall: " : "; past it: ") + Visible();
        if (m_Step == 0)
        {
            Expect(wall, true, "the wall");
            Expect(before, true, "the box before the wall");
            Expect(behind, false, "the baked box behind the wall");
            Expect(hidden, false, "the dynamic box behind the wall");
        }
        else
        {
            Expect(behind, true, "the baked box behind the wall");
            Expect(hidden, true, "the dynamic box behind the wall");
        }
        ++m_Step;
        m_NextFrame = Time.frameCount + 2;
        if (m_Step == 2)
            Finish();
    }

    void Expect(Renderer r, bool drawn, string what)
    {
        if (r.isVisible != drawn)
            m_Problems.Add(what + (drawn ? " was culled" : " was drawn") + (m_Step == 0 ? " before the wall" : " past the wall"));
    }

    string Visible()
    {
        List<string> names = new List<string>();
        foreach (Renderer r in new Renderer[] { wall, before, behind, hidden })
            if (r.isVisible)
                names.Add(r.gameObject.name);
        return names.Count == 0 ? "nothing" : string.Join(", ", names.ToArray());
    }

    void Finish()
    {
        SampleChecks.Report(kCheck, m_Problems.Count == 0,
                            "Occlusion: " + (m_Problems.Count == 0 ? m_Seen : string.Join("; ", m_Problems.ToArray()) + " (" + m_Seen + ")"));
    }
}

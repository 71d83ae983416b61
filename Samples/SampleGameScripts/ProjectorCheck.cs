using System.Collections.Generic;
using VornaEngine;

// The showcase's projector scene: its camera (disabled, rendered by this script) leaves out layers
// 8 and 9, so only the projector's own culling pass can make the floor (layer 8) visible. Check
// "Projector": after the render the floor below the projector is visible, while the box beside the
// projector's square (layer 8, outside its frustum) and the box inside it on the projector's
// ignored layer 9 are not; before the render none of them was.
public class ProjectorCheck : MonoBehaviour
{
    public const string kCheck = "Projector";
    const float kStartSeconds = 0.5f;
    const float kGiveUpSeconds = 8;

    public Projector projector;
    public Renderer floor;
    public Renderer beyond;
    public Renderer ignored;

    bool m_Done;

    void Update()
    {
        if (m_Done || Time.timeSinceLevelLoad < kStartSeconds)
            return;
        if (floor.isVisible || beyond.isVisible || ignored.isVisible)
        {
            if (Time.timeSinceLevelLoad > kGiveUpSeconds)
                Finish(new List<string> { "the floor never went unseen before the render" });
            return;
        }
        GetComponent<Camera>().Render();
        List<string> problems = new List<string>();
        if (projector.material == null)
            problems.Add("the projector has no material");
        if (!floor.isVisible)
            problems.Add("the projector did not draw the floor");
        if (beyond.isVisible)
            problems.Add("the box outside the projector's frustum was drawn");
        if (ignored.isVisible)
            problems.Add("the box on the ignored layer was drawn");
        Finish(problems);
    }

    void Finish(List<string> problems)
    {
        m_Done = true;
        SampleChecks.Report(kCheck, problems.Count == 0,
                            problems.Count == 0
                                ? "Projector: " + projector.material.name + " drawn on " + floor.gameObject.name + " (ignored layers " +
                                      projector.ignoreLayers + ")"
                                : "Projector: " + string.Join("; ", problems.ToArray()));
    }
}

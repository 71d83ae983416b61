using System;
using System.Collections.Generic;
using VornaEngine;

// Level 1's camera: visits every ShowcaseStop of the level by its order, kSecondsPerStop seconds
// each and round again, showing the stop's label in "label". Its check "Showcase tour" reports
// once the first stop is in view: held when the level has stops, each with a label and an order
// of its own, and the camera stands at the first stop's view with its label shown.
public class ShowcaseTour : MonoBehaviour
{
    public const string kCheck = "Showcase tour";
    const float kSecondsPerStop = 4;

    public GUIText label;

    ShowcaseStop[] m_Stops;
    int m_At = -1;
    float m_NextAt;
    bool m_Reported;

    void Start()
    {
        VornaEngine.Object[] found = FindObjectsOfType(typeof(ShowcaseStop));
        m_Stops = new ShowcaseStop[found.Length];
        for (int i = 0; i < found.Length; ++i)
            m_Stops[i] = (ShowcaseStop)found[i];
        Array.Sort(m_Stops, (a, b) => a.order.CompareTo(b.order));
    }

    void Visit(int at)
    {
        m_At = at;
        ShowcaseStop stop = m_Stops[at];
        transform.position = ViewOf(stop);
        transform.LookAt(stop.transform.position);
        if (label != null)
            label.text = (at + 1) + "/" + m_Stops.Length + ": " + stop.label;
    }

    static Vector3 ViewOf(ShowcaseStop stop)
    {
        Vector3 p = stop.transform.position, d = stop.viewFrom;
        return new Vector3(p.x + d.x, p.y + d.y, p.z + d.z);
    }

    void Update()
    {
        if (m_Stops.Length > 0 && Time.timeSinceLevelLoad >= m_NextAt)
        {
            Visit((m_At + 1) % m_Stops.Length);
            m_NextAt = Time.timeSinceLevelLoad + kSecondsPerStop;
        }
        if (!m_Reported)
        {
            m_Reported = true;
            Report();
        }
    }

    void Report()
    {
        List<string> problems = new List<string>();
        HashSet<int> orders = new HashSet<int>();
        foreach (ShowcaseStop stop in m_Stops)
        {
            if (String.IsNullOrEmpty(stop.label))
                problems.Add(stop.gameObject.name + " has no label");
            if (!orders.Add(stop.order))
                problems.Add(stop.gameObject.name + " shares order " + stop.order);
        }
        if (m_Stops.Length == 0)
            problems.Add("the level has no stops");
        else
        {
            ShowcaseStop first = m_Stops[0];
            Vector3 at = transform.position, view = ViewOf(first);
            if (Math.Abs(at.x - view.x) > 1e-3f || Math.Abs(at.y - view.y) > 1e-3f || Math.Abs(at.z - view.z) > 1e-3f)
                problems.Add("the camera is not at the first stop's view");
            if (label == null || label.text.IndexOf(first.label, StringComparison.Ordinal) < 0)
                problems.Add("the label does not show the first stop's");
        }
        string names = "";
        foreach (ShowcaseStop stop in m_Stops)
            names += (names.Length > 0 ? ", " : "") + stop.gameObject.name;
        SampleChecks.Report(kCheck, problems.Count == 0,
                            problems.Count == 0 ? "Showcase tour of " + m_Stops.Length + " stops: " + names
                                                : "Showcase tour: " + String.Join("; ", problems.ToArray()));
    }
}

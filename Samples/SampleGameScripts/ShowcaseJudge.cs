using System.Collections.Generic;
using VornaEngine;

// A showcase scene's check that judges its scene once, in its first frame: Judge adds what did
// not hold to problems and returns what it saw; the check reports "<name>: <what it saw>", or the
// problems when there are any.
public abstract class ShowcaseJudge : MonoBehaviour
{
    bool m_Done;

    protected abstract string CheckName { get; }
    protected abstract string Judge(List<string> problems);

    protected void Update()
    {
        if (m_Done)
            return;
        m_Done = true;
        List<string> problems = new List<string>();
        string seen = Judge(problems);
        SampleChecks.Report(CheckName, problems.Count == 0, CheckName + ": " + (problems.Count == 0 ? seen : string.Join("; ", problems.ToArray())));
    }
}

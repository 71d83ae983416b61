using System;
using System.Collections.Generic;
using VornaEngine;

// The sample's checks, and what ends its run. Every check script reports here by name what it saw
// and whether that held: a check that held logs what it saw as it is, one that failed logs
// "Sample check <name> failed: <what it saw>" as an error. Each level's checks are listed in
// kExpected (level 0) and kExpectedShowcase (level 1); a network role adds its own with Expect.
// This script sits on level 0's "Sample Checks" object, which is kept across level loads: once
// every check of level 0 has reported it loads level 1 (the showcase), and once level 1's and the
// roles' have reported too it logs the summary "Sample checks: <n> held, <n> failed, <n> missing"
// and one line for each check that failed or never reported, and in batch mode quits the player;
// in a window it keeps running until the window is closed. A level's check that never reports is
// given up on once the level has run twice as long as its last check needs (level 0: kGiveUpFrames
// frames and kGiveUpSteps fixed steps; level 1: kShowcaseGiveUpSeconds of its time; a network role
// gives up by itself, after its own time), and any after kGiveUpSeconds.
public class SampleChecks : MonoBehaviour
{
    public const string kSummaryPrefix = "Sample checks: ";
    // The level's last checks come at frame 305 and fixed step 300.
    const int kGiveUpFrames = 650;
    const int kGiveUpSteps = 650;
    const float kShowcaseGiveUpSeconds = 40;
    const float kGiveUpSeconds = 180;
    public const int kShowcaseLevel = 1;

    static readonly string[] kExpected = {
        "Mover", "Audio", "GUI text", "Gradient", "GUI events", "Clip sampler", "Clip watcher", "Animator",
        "NavMesh agent", "Fall", "Stack", "Trigger", "Collision", "Mesh box", "Ray", "Door", "Cart", "Walker",
        "Ramp walker", "Terrain probe", "Terrain edit", "Particle counts", "Particle bounce", "Legacy particles",
        "Particle profile",
    };

    // Level 1's checks, one group of lines per kind of scene.
    static readonly string[] kExpectedShowcase = {
        "Showcase tour",
        // The rendering scenes.
        "Occlusion", "Projector", "LOD group", "Light probes", "Lightmap", "Cubemap", "Procedural material",
        // The lens flare and halo checks judge pixels: they are expected in a window only (by themselves).
        // The animation and simulation scenes.
        "Skinned mesh", "Line renderer", "Trail renderer", "Cloth", "Humanoid IK", "Blend tree", "Root motion",
        "Animation event", "Recorder",
        // The audio and loading scenes.
        "Movie texture", "Bundle from file", "Bundle download", "Download cache", "Audio filters", "Reverb zone",
    };

    class Result
    {
        public bool held;
        public string seen;
    }

    static readonly List<string> s_Expected = new List<string>(kExpected);
    static readonly Dictionary<string, Result> s_Results = new Dictionary<string, Result>();
    static string s_Summary;

    // The summary line once it was logged, null before.
    public static string Summary { get { return s_Summary; } }

    // Adds a check this run expects besides kExpected (the network roles').
    public static void Expect(string name)
    {
        if (!s_Expected.Contains(name))
            s_Expected.Add(name);
    }

    // Records one check's outcome and logs what it saw. The first report of a check counts; a
    // later one that failed turns it into a failure.
    public static void Report(string name, bool held, string seen)
    {
        if (held)
            Debug.Log(seen);
        else
            Debug.LogError("Sample check " + name + " failed: " + seen);
        Result result;
        if (!s_Results.TryGetValue(name, out result))
            s_Results[name] = new Result { held = held, seen = seen };
        else if (!held && result.held)
        {
            result.held = false;
            result.seen = seen;
        }
    }

    int m_Frames;
    int m_Steps;
    bool m_ShowcaseLoading;

    static bool Missing(IEnumerable<string> names)
    {
        foreach (string name in names)
            if (!s_Results.ContainsKey(name))
                return true;
        return false;
    }

    void Awake()
    {
        DontDestroyOnLoad(gameObject);
        foreach (string name in kExpectedShowcase)
            Expect(name);
    }

    void LogSummary()
    {
        int held = 0, failed = 0, missing = 0;
        List<string> lines = new List<string>();
        foreach (string name in s_Expected)
        {
            Result result;
            if (!s_Results.TryGetValue(name, out result))
            {
                ++missing;
                lines.Add("Sample check missing: " + name);
            }
            else if (result.held)
                ++held;
            else
            {
                ++failed;
                lines.Add("Sample check failed: " + name + ": " + result.seen);
            }
        }
        s_Summary = String.Format("{0}{1} held, {2} failed, {3} missing", kSummaryPrefix, held, failed, missing);
        Debug.Log(s_Summary);
        foreach (string line in lines)
            Debug.LogError(line);
    }

    void FixedUpdate()
    {
        ++m_Steps;
    }

    void Update()
    {
        ++m_Frames;
        if (s_Summary != null)
            return;
        if (Application.loadedLevel != kShowcaseLevel)
        {
            // Level 0 ends once its checks reported (or were given up on); the roles' may report
            // in either level.
            bool levelOver = m_Frames >= kGiveUpFrames && m_Steps >= kGiveUpSteps;
            if (m_ShowcaseLoading || (Missing(kExpected) && !levelOver && Time.realtimeSinceStartup < kGiveUpSeconds))
                return;
            m_ShowcaseLoading = true;
            Debug.Log("Sample level 0 done; loading level " + kShowcaseLevel);
            Application.LoadLevel(kShowcaseLevel);
            return;
        }
        // Level 1 ends once its checks and the roles' reported (level 0's missing ones were given
        // up on); a check of level 1 that never reported is given up on after
        // kShowcaseGiveUpSeconds, while a missing role's check is waited for.
        List<string> pending = s_Expected.FindAll(name => Array.IndexOf(kExpected, name) < 0);
        bool showcaseOver = Time.timeSinceLevelLoad > kShowcaseGiveUpSeconds;
        if (Missing(pending) && !(showcaseOver && Missing(kExpectedShowcase)) && Time.realtimeSinceStartup < kGiveUpSeconds)
            return;
        LogSummary();
        if (Array.IndexOf(Environment.GetCommandLineArgs(), "-batchmode") >= 0)
            Application.Quit();
    }
}

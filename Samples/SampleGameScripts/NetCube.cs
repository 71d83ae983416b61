using System;
using VornaEngine;

// The networked cube (a prefab the server network-instantiates; its view observes its transform).
// The server moves it by 0.05 a frame for 60 frames, to (3, 3, 0). The client asks everyone to
// colour it green by an RPC as soon as its copy arrives, and once its copy stands where the
// server's stopped (within 1e-3) and the colour came, reports the check "Network client" with
// where it stands. Both log the colour when the RPC reaches them. Before the client leaves it
// sends the server its checks' summary (SendSummary); the server confirms it by an RPC back.
public class NetCube : MonoBehaviour
{
    const int kMoveFrames = 60;
    const float kStep = 0.05f;
    const float kHeight = 3.0f;

    // On the server: whether a client's colour came, and the summary the client sent.
    internal static bool s_ColouredByClient;
    internal static string s_ClientSummary;
    // On the client: whether the server confirmed the summary.
    internal static bool s_SummaryHeard;
    static NetCube s_Cube;

    int m_Frames;
    bool m_AskedColour;
    bool m_Coloured;
    bool m_Reported;

    // The cube outlives the level that made it, like the role that talks through it.
    void Start()
    {
        DontDestroyOnLoad(gameObject);
    }

    NetworkView View { get { return GetComponent(typeof(NetworkView)) as NetworkView; } }

    static string Text(Vector3 v)
    {
        return String.Format(System.Globalization.CultureInfo.InvariantCulture, "({0:F4}, {1:F4}, {2:F4})", v.x, v.y, v.z);
    }

    // Sends the client's summary to the server through the cube; false without a cube.
    internal static bool SendSummary(string summary)
    {
        if (s_Cube == null)
            return false;
        s_Cube.View.RPC("ClientSummary", RPCMode.Server, summary);
        return true;
    }

    void Update()
    {
        NetworkView view = View;
        // The prefab itself carries no identifier.
        if (view == null || view.viewID == NetworkViewID.unassigned)
            return;
        s_Cube = this;
        if (Network.isServer && m_Frames < kMoveFrames)
        {
            ++m_Frames;
            transform.position = new Vector3(kStep * m_Frames, kHeight, 0);
            if (m_Frames == kMoveFrames)
                Debug.Log("Networked cube on the server at " + Text(transform.position));
        }
        if (!Network.isClient || m_Reported)
            return;
        if (!m_AskedColour)
        {
            m_AskedColour = true;
            view.RPC("SetColour", RPCMode.All, new Vector3(0, 1, 0));
        }
        Vector3 p = transform.position;
        float dx = p.x - kStep * kMoveFrames, dy = p.y - kHeight, dz = p.z;
        if (m_Coloured && Math.Sqrt(dx * dx + dy * dy + dz * dz) <= 1e-3)
        {
            m_Reported = true;
            SampleChecks.Report(NetworkRole.kClientCheck, true, "Networked cube on the client at " + Text(p));
        }
    }

    [RPC]
    void SetColour(Vector3 colour, NetworkMessageInfo info)
    {
        m_Coloured = true;
        // Only the client asks for the colour.
        if (Network.isServer)
            s_ColouredByClient = true;
        Renderer shown = GetComponent(typeof(Renderer)) as Renderer;
        if (shown != null)
            shown.material.color = new Color(colour.x, colour.y, colour.z, 1);
        Debug.Log("Networked cube coloured " + Text(colour) + " by player " + info.sender);
    }

    [RPC]
    void ClientSummary(string summary, NetworkMessageInfo info)
    {
        s_ClientSummary = summary;
        Debug.Log("The network client reported \"" + summary + "\"");
        View.RPC("SummaryHeard", info.sender);
    }

    [RPC]
    void SummaryHeard(NetworkMessageInfo info)
    {
        s_SummaryHeard = true;
    }
}

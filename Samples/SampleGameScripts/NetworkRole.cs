using System;
using VornaEngine;

// The sample's networked cube, by the role the command line gives: "-netserver PORT" serves on
// PORT and network-instantiates the cube once a client has joined; "-netclient PORT" joins the
// server on 127.0.0.1:PORT, trying again while the server is not up yet. With "-masterserver PORT"
// (a master server on 127.0.0.1) the server registers its game there, and a player given only
// that option is the client of the first host the master server lists. Without any it does
// nothing. Each role is one more sample check: the server's "Network server" reports when its
// client has left (held when the client coloured the cube and sent its checks' summary before it
// left; the summary itself is the client's to judge), the client's "Network client" when the cube stands where the server left it
// (NetCube). The client's quit (asked once its checks are done) waits until the server heard its
// summary; kGiveUpSeconds without the exchange fail the role's check.
public class NetworkRole : MonoBehaviour
{
    public GameObject cubePrefab;

    public const string kServerCheck = "Network server";
    public const string kClientCheck = "Network client";
    const int kConnectAttempts = 10;
    const float kGiveUpSeconds = 120;
    const float kLeaveSeconds = 10;

    internal static bool s_Running;
    internal static bool s_Done;
    bool m_Instantiated;
    int m_ClientPort = -1;
    int m_Attempts;
    bool m_FindsHost;
    float m_NextQuery;
    float m_LeaveBy = -1;
    const string kGameType = "VornaSample";

    static int PortAfter(string option)
    {
        string[] arguments = Environment.GetCommandLineArgs();
        int at = Array.IndexOf(arguments, option);
        int port;
        return at >= 0 && at + 1 < arguments.Length && int.TryParse(arguments[at + 1], out port) ? port : -1;
    }

    void Start()
    {
        // The exchange goes on while the sample loads its second level.
        DontDestroyOnLoad(gameObject);
        int serverPort = PortAfter("-netserver");
        int clientPort = PortAfter("-netclient");
        int masterServerPort = PortAfter("-masterserver");
        if (masterServerPort > 0)
        {
            MasterServer.ipAddress = "127.0.0.1";
            MasterServer.port = masterServerPort;
        }
        if (serverPort > 0)
        {
            s_Running = true;
            SampleChecks.Expect(kServerCheck);
            NetworkConnectionError started = Network.InitializeServer(2, serverPort, false);
            Debug.Log("Network server on port " + serverPort + ": " + started);
            if (started != NetworkConnectionError.NoError)
                GiveUp("the server did not start");
            else if (masterServerPort > 0)
                MasterServer.RegisterHost(kGameType, "Networked cube", "the sample's server");
        }
        else if (clientPort <= 0 && masterServerPort > 0)
        {
            s_Running = true;
            SampleChecks.Expect(kClientCheck);
            m_FindsHost = true;
        }
        else if (clientPort > 0)
        {
            s_Running = true;
            SampleChecks.Expect(kClientCheck);
            m_ClientPort = clientPort;
            Connect();
        }
    }

    void Connect()
    {
        ++m_Attempts;
        Debug.Log("Network client of port " + m_ClientPort + ": " + Network.Connect("127.0.0.1", m_ClientPort));
    }

    void OnFailedToConnect()
    {
        if (m_ClientPort > 0 && m_Attempts < kConnectAttempts)
            Connect();
        else
            GiveUp("the server did not answer");
    }

    // Fails the role's check; the run goes on to its other checks.
    void GiveUp(string why)
    {
        s_Done = true;
        SampleChecks.Report(Network.isServer || PortAfter("-netserver") > 0 ? kServerCheck : kClientCheck, false,
                            "The networked cube's exchange ended early: " + why);
    }

    void Update()
    {
        if (s_Running && !s_Done && Time.realtimeSinceStartup > kGiveUpSeconds)
            GiveUp(m_Instantiated ? "its client did not leave within " + kGiveUpSeconds + " s"
                                  : "it took over " + kGiveUpSeconds + " s");
        if (m_LeaveBy >= 0 && !s_Done && (NetCube.s_SummaryHeard || Time.realtimeSinceStartup > m_LeaveBy))
        {
            if (!NetCube.s_SummaryHeard)
                Debug.LogError("The server did not confirm the client's summary within " + kLeaveSeconds + " s");
            s_Done = true;
            Application.Quit();
        }
        if (m_FindsHost && Time.realtimeSinceStartup >= m_NextQuery)
        {
            // Asks again each second until the server's row is listed.
            m_NextQuery = Time.realtimeSinceStartup + 1;
            HostData[] hosts = MasterServer.PollHostList();
            if (hosts.Length == 0)
                MasterServer.RequestHostList(kGameType);
            else
            {
                m_FindsHost = false;
                Debug.Log("Joining \"" + hosts[0].gameName + "\" on port " + hosts[0].port + " from the master server's list: " +
                          Network.Connect(hosts[0]));
            }
        }
        if (!Network.isServer || s_Done)
            return;
        int players = Network.connections.Length;
        if (!m_Instantiated && players > 0)
        {
            m_Instantiated = true;
            Network.Instantiate(cubePrefab, new Vector3(0, 3, 0), new Quaternion(0, 0, 0, 1), 0);
        }
        else if (m_Instantiated && players == 0)
        {
            s_Done = true;
            string summary = NetCube.s_ClientSummary;
            bool held = NetCube.s_ColouredByClient && summary != null;
            SampleChecks.Report(kServerCheck, held,
                                "Network client left " + (NetCube.s_ColouredByClient ? "after colouring the cube" : "without colouring the cube") +
                                (summary != null ? ", reporting \"" + summary + "\"" : ", before reporting its checks"));
        }
    }

    void OnConnectedToServer()
    {
        Debug.Log("OnConnectedToServer");
    }

    void OnApplicationQuit()
    {
        if (!s_Running || s_Done)
            return;
        // The client tells the server how its checks went, then leaves once the server heard it
        // (at once when it has no cube to tell it through).
        if (Network.isClient && m_LeaveBy < 0 && !NetCube.SendSummary(SampleChecks.Summary ?? "no summary"))
        {
            s_Done = true;
            return;
        }
        if (Network.isClient && m_LeaveBy < 0)
            m_LeaveBy = Time.realtimeSinceStartup + kLeaveSeconds;
        Application.CancelQuit();
    }
}

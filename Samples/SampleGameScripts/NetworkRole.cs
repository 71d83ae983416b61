using System;
using VornaEngine;

// The sample's networked cube, by the role the command line gives: "-netserver PORT" serves on
// PORT and network-instantiates the cube once a client has joined, then ends when the client has
// left; "-netclient PORT" joins the server on 127.0.0.1:PORT, trying again while the server is not
// up yet (the cube's script ends it). With "-masterserver PORT" (a master server on 127.0.0.1) the
// server registers its game there, and a player given only that option is the client of the first
// host the master server lists. Without any it does nothing. While a role runs, a quit
// asked by another script (the physics watcher's) waits until the exchange is over, or until
// kGiveUpSeconds passed without it.
public class NetworkRole : MonoBehaviour
{
    public GameObject cubePrefab;

    const int kConnectAttempts = 10;
    const float kGiveUpSeconds = 120;

    internal static bool s_Running;
    internal static bool s_Done;
    bool m_Instantiated;
    int m_ClientPort = -1;
    int m_Attempts;
    bool m_FindsHost;
    float m_NextQuery;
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
            NetworkConnectionError started = Network.InitializeServer(2, serverPort, false);
            Debug.Log("Network server on port " + serverPort + ": " + started);
            if (masterServerPort > 0 && started == NetworkConnectionError.NoError)
                MasterServer.RegisterHost(kGameType, "Networked cube", "the sample's server");
        }
        else if (clientPort <= 0 && masterServerPort > 0)
        {
            s_Running = true;
            m_FindsHost = true;
        }
        else if (clientPort > 0)
        {
            s_Running = true;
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

    void GiveUp(string why)
    {
        Debug.LogError("The networked cube's exchange ended early: " + why);
        s_Done = true;
        Application.Quit();
    }

    void Update()
    {
        if (s_Running && !s_Done && Time.realtimeSinceStartup > kGiveUpSeconds)
            GiveUp("it took over " + kGiveUpSeconds + " s");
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
            Application.Quit();
        }
    }

    void OnConnectedToServer()
    {
        Debug.Log("OnConnectedToServer");
    }

    void OnApplicationQuit()
    {
        if (s_Running && !s_Done)
            Application.CancelQuit();
    }
}

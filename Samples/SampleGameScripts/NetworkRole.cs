using System;
using VornaEngine;

// The sample's networked cube, by the role the command line gives: "-netserver PORT" serves on
// PORT and network-instantiates the cube once a client has joined, then ends when the client has
// left; "-netclient PORT" joins the server on 127.0.0.1:PORT, trying again while the server is not
// up yet (the cube's script ends it). Without either it does nothing. While a role runs, a quit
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
        if (serverPort > 0)
        {
            s_Running = true;
            Debug.Log("Network server on port " + serverPort + ": " + Network.InitializeServer(2, serverPort, false));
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
        if (m_Attempts < kConnectAttempts)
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

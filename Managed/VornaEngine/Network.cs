using System;
using System.Runtime.InteropServices;

namespace VornaEngine
{
    // Marks a script method that remote peers may call by name.
    [AttributeUsage(AttributeTargets.Method, AllowMultiple = false)]
    public sealed class RPC : Attribute {}

    // A connected peer by its player index (the server is 0; -1: none).
    [StructLayout(LayoutKind.Sequential)]
    public partial struct NetworkPlayer
    {
        internal int index;
        public NetworkPlayer(int index) { this.index = index; }

        bool IsSelf { get { return index == Internal_GetPlayerIndex(); } }
        public string ipAddress { get { return IsSelf ? Internal_GetLocalIP() : Internal_GetIPAddress(index); } }
        public int port { get { return IsSelf ? Internal_GetLocalPort() : Internal_GetPort(index); } }
        public string guid { get { return IsSelf ? Internal_GetLocalGUID() : Internal_GetGUID(index); } }
        public string externalIP { get { return Internal_GetExternalIP(); } }
        public int externalPort { get { return Internal_GetExternalPort(); } }
        public override string ToString() { return index.ToString(); }
        public static bool operator ==(NetworkPlayer lhs, NetworkPlayer rhs) { return lhs.index == rhs.index; }
        public static bool operator !=(NetworkPlayer lhs, NetworkPlayer rhs) { return lhs.index != rhs.index; }
        public override bool Equals(object other) { return other is NetworkPlayer && ((NetworkPlayer)other).index == index; }
        public override int GetHashCode() { return index; }
    }

    // The codes of failed connections ("OnFailedToConnect", connect calls).
    public enum NetworkConnectionError
    {
        NoError = 0, RSAPublicKeyMismatch = 21, InvalidPassword = 23, ConnectionFailed = 15, TooManyConnectedPlayers = 18,
        ConnectionBanned = 22, AlreadyConnectedToServer = 16, AlreadyConnectedToAnotherServer = -1,
        CreateSocketOrThreadFailure = -2, IncorrectParameters = -3, EmptyConnectTarget = -4, InternalDirectConnectFailed = -5,
        NATTargetNotConnected = 69, NATTargetConnectionLost = 71, NATPunchthroughFailed = 73
    }

    // Why the connection ended ("OnDisconnectedFromServer", "OnDisconnectedFromMasterServer").
    public enum NetworkDisconnection { LostConnection = 20, Disconnected = 19 }

    public enum NetworkPeerType { Disconnected = 0, Server = 1, Client = 2 }

    // The network log level: errors only, informational lines, everything.
    public enum NetworkLogLevel { Off = 0, Informational = 1, Full = 2 }

    // What the connection tester found out (undetermined while it runs).
    public enum ConnectionTesterStatus
    {
        Error = -2, Undetermined = -1, PublicIPIsConnectable = 2, PublicIPPortBlocked = 3, PublicIPNoServerStarted = 4,
        LimitedNATPunchthroughPortRestricted = 5, LimitedNATPunchthroughSymmetric = 6, NATpunchthroughFullCone = 7,
        NATpunchthroughAddressRestrictedCone = 8
    }

    // "OnMasterServerEvent": refused registrations, a registration that succeeded, a host list that arrived.
    public enum MasterServerEvent
    {
        RegistrationFailedGameType = 0, RegistrationFailedGameName = 1, RegistrationFailedNoServer = 2,
        RegistrationSucceeded = 3, HostListReceived = 4
    }

    // The network manager: servers, connections, view identifiers, network instantiation.
    public sealed partial class Network
    {
        public static NetworkConnectionError InitializeServer(int connections, int listenPort)
        {
            return Internal_InitializeServerDeprecated(connections, listenPort);
        }
        public static NetworkConnectionError Connect(string IP, int remotePort) { return Internal_ConnectToSingleIP(IP, remotePort, 0, ""); }
        public static NetworkConnectionError Connect(string IP, int remotePort, string password)
        {
            return Internal_ConnectToSingleIP(IP, remotePort, 0, password);
        }
        public static NetworkConnectionError Connect(string[] IPs, int remotePort) { return Internal_ConnectToIPs(IPs, remotePort, 0, ""); }
        public static NetworkConnectionError Connect(string[] IPs, int remotePort, string password)
        {
            return Internal_ConnectToIPs(IPs, remotePort, 0, password);
        }
        public static NetworkConnectionError Connect(string GUID) { return Internal_ConnectToGuid(GUID, ""); }
        public static NetworkConnectionError Connect(HostData hostData) { return Connect(hostData, ""); }
        public static NetworkConnectionError Connect(HostData hostData, string password)
        {
            if (hostData == null)
                throw new NullReferenceException();
            return hostData.useNat ? Internal_ConnectToGuid(hostData.guid, password)
                                   : Internal_ConnectToIPs(hostData.ip, hostData.port, 0, password);
        }
        public static void Disconnect() { Disconnect(200); }
        public static void CloseConnection(NetworkPlayer target, bool sendDisconnectionNotification)
        {
            CloseConnection(target.index, sendDisconnectionNotification);
        }
        public static NetworkPlayer player { get { return new NetworkPlayer(Internal_GetPlayer()); } }
        public static NetworkViewID AllocateViewID()
        {
            NetworkViewID id;
            Internal_AllocateViewID(out id);
            return id;
        }
        public static void Destroy(NetworkViewID viewID) { INTERNAL_CALL_Destroy(ref viewID); }
        public static void DestroyPlayerObjects(NetworkPlayer playerID) { DestroyPlayerObjects(playerID.index); }
        public static void RemoveRPCs(NetworkPlayer playerID) { Internal_RemoveRPCs(playerID.index, NetworkViewID.unassigned, 0xFFFFFFFFu); }
        public static void RemoveRPCs(NetworkPlayer playerID, int group)
        {
            Internal_RemoveRPCs(playerID.index, NetworkViewID.unassigned, 1u << group);
        }
        public static void RemoveRPCs(NetworkViewID viewID) { Internal_RemoveRPCs(-1, viewID, 0xFFFFFFFFu); }
        public static void RemoveRPCsInGroup(int group) { Internal_RemoveRPCs(-1, NetworkViewID.unassigned, 1u << group); }
        static void Internal_RemoveRPCs(int playerIndex, NetworkViewID viewID, uint channelMask)
        {
            INTERNAL_CALL_Internal_RemoveRPCs(playerIndex, ref viewID, channelMask);
        }
        public static int GetLastPing(NetworkPlayer player) { return GetLastPing(player.index); }
        public static int GetAveragePing(NetworkPlayer player) { return GetAveragePing(player.index); }
        public static void SetReceivingEnabled(NetworkPlayer player, int group, bool enabled)
        {
            SetReceivingEnabled(player.index, group, enabled);
        }
        public static void SetSendingEnabled(int group, bool enabled) { Internal_SetSendingGlobal(group, enabled); }
        public static void SetSendingEnabled(NetworkPlayer player, int group, bool enabled)
        {
            Internal_SetSendingSpecific(player.index, group, enabled);
        }
        public static double time
        {
            get
            {
                double t;
                Internal_GetTime(out t);
                return t;
            }
        }
        public static ConnectionTesterStatus TestConnection() { return TestConnection(false); }
        public static ConnectionTesterStatus TestConnectionNAT() { return TestConnectionNAT(false); }
        public static Object Instantiate(Object prefab, Vector3 position, Quaternion rotation, int group)
        {
            return INTERNAL_CALL_Instantiate(prefab, ref position, ref rotation, group);
        }
    }

    // One host of the master server's list.
    public sealed class HostData
    {
        int m_Nat;
        string m_GameType;
        string m_GameName;
        int m_ConnectedPlayers;
        int m_PlayerLimit;
        string[] m_IP;
        int m_Port;
        bool m_PasswordProtected;
        string m_Comment;
        string m_GUID;

        public bool useNat { get { return m_Nat != 0; } set { m_Nat = value ? 1 : 0; } }
        public string gameType { get { return m_GameType; } set { m_GameType = value; } }
        public string gameName { get { return m_GameName; } set { m_GameName = value; } }
        public int connectedPlayers { get { return m_ConnectedPlayers; } set { m_ConnectedPlayers = value; } }
        public int playerLimit { get { return m_PlayerLimit; } set { m_PlayerLimit = value; } }
        public string[] ip { get { return m_IP; } set { m_IP = value; } }
        public int port { get { return m_Port; } set { m_Port = value; } }
        public bool passwordProtected { get { return m_PasswordProtected; } set { m_PasswordProtected = value; } }
        public string comment { get { return m_Comment; } set { m_Comment = value; } }
        public string guid { get { return m_GUID; } set { m_GUID = value; } }
    }

    // Who receives an RPC: the server, everyone else or everyone; buffered ones also reach players
    // who join later.
    public enum RPCMode { Server = 0, Others = 1, All = 2, OthersBuffered = 5, AllBuffered = 6 }

    // The network view's state synchronisation.
    public enum NetworkStateSynchronization { Off = 0, ReliableDeltaCompressed = 1, Unreliable = 2 }

    // A network view's identifier as the native side stores it: level prefix, number, type.
    [StructLayout(LayoutKind.Sequential)]
    public partial struct NetworkViewID
    {
        internal int a;
        internal int b;
        internal int c;
        internal NetworkViewID(int levelPrefix, int id, int type) { a = levelPrefix; b = id; c = type; }

        public bool isMine { get { return INTERNAL_CALL_Internal_IsMine(ref this); } }
        public NetworkPlayer owner
        {
            get
            {
                int player;
                INTERNAL_CALL_Internal_GetOwner(ref this, out player);
                return new NetworkPlayer(player);
            }
        }
        public override string ToString() { return INTERNAL_CALL_Internal_GetString(ref this); }
        public static bool operator ==(NetworkViewID lhs, NetworkViewID rhs) { return INTERNAL_CALL_Internal_Compare(ref lhs, ref rhs); }
        public static bool operator !=(NetworkViewID lhs, NetworkViewID rhs) { return !(lhs == rhs); }
        public override bool Equals(object other) { return other is NetworkViewID && this == (NetworkViewID)other; }
        public override int GetHashCode() { return a ^ b ^ c; }
    }

    // What the receiver of an RPC or a state update learns about it.
    [StructLayout(LayoutKind.Sequential)]
    public partial struct NetworkMessageInfo
    {
        internal double m_TimeStamp;
        internal NetworkPlayer m_Sender;
        internal NetworkViewID m_ViewID;
        public double timestamp { get { return m_TimeStamp; } }
        public NetworkPlayer sender { get { return m_Sender; } }
        public NetworkView networkView
        {
            get { return m_ViewID == NetworkViewID.unassigned ? NullNetworkView() : NetworkView.Find(m_ViewID); }
        }
    }

    public sealed partial class NetworkView : Behaviour
    {
        public void RPC(string name, RPCMode mode, params object[] args) { Internal_RPC(name, (int)mode, args); }
        public void RPC(string name, NetworkPlayer target, params object[] args) { Internal_RPC_Target(name, target.index, args); }
        public NetworkViewID viewID
        {
            get
            {
                NetworkViewID id;
                Internal_GetViewID(out id);
                return id;
            }
            set { INTERNAL_CALL_Internal_SetViewID(ref value); }
        }
        public static NetworkView Find(NetworkViewID viewID) { return INTERNAL_CALL_Find(ref viewID); }
    }

    // The stream of a state update handed to OnSerializeNetworkView: the native value packer of
    // that update, cleared when the call returns. Each Serialize writes the value or replaces it
    // with the value read.
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class BitStream
    {
        internal IntPtr m_Ptr;

        public void Serialize(ref bool value) { Serializeb(ref value); }
        public void Serialize(ref char value) { Serializec(ref value); }
        public void Serialize(ref short value) { Serializes(ref value); }
        public void Serialize(ref int value) { Serializei(ref value); }
        public void Serialize(ref float value) { Serializef(ref value, 0.00001f); }
        public void Serialize(ref float value, float maxDelta) { Serializef(ref value, maxDelta); }
        public void Serialize(ref Quaternion value) { INTERNAL_CALL_Serializeq(ref value, 0.00001f); }
        public void Serialize(ref Quaternion value, float maxDelta) { INTERNAL_CALL_Serializeq(ref value, maxDelta); }
        public void Serialize(ref Vector3 value) { INTERNAL_CALL_Serializev(ref value, 0.00001f); }
        public void Serialize(ref Vector3 value, float maxDelta) { INTERNAL_CALL_Serializev(ref value, maxDelta); }
        public void Serialize(ref NetworkViewID value) { INTERNAL_CALL_Serializen(ref value); }
    }

    // An ICMP echo to an address, sent in the background; time stays -1 until the answer.
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class Ping
    {
        internal IntPtr m_Ptr;
        ~Ping() { DestroyPing(); }
    }
}

// Scripts of the network RPC tests: each RPC method logs what it received through ScriptHooks.Log.
using System;
using System.Collections;
using System.Globalization;
using System.Reflection;
using VornaEngine;

namespace VornaTests
{
    public class NetRPCTarget : MonoBehaviour
    {
        internal static BitStream s_LastStream;

        static string F(float v) { return v.ToString("0.###", CultureInfo.InvariantCulture); }
        static string F(double v) { return v.ToString("0.###", CultureInfo.InvariantCulture); }

        [RPC] void TakeInt(int value, NetworkMessageInfo info)
        {
            ScriptHooks.Log("TakeInt " + gameObject.name + " " + value + " sender " + info.sender + " time " + F(info.timestamp));
        }
        [RPC] void TakeIntString(int value, string text) { ScriptHooks.Log("TakeIntString " + value + " " + text.Length + " " + (text.Length < 10 ? text : "")); }
        [RPC] void TakeBytes(byte[] bytes) { ScriptHooks.Log("TakeBytes " + bytes.Length + (bytes.Length > 0 ? " " + bytes[0] + " " + bytes[bytes.Length - 1] : "")); }
        [RPC] void TakeValues(Vector3 v, Quaternion q, bool flag, float f, NetworkPlayer player)
        {
            ScriptHooks.Log("TakeValues " + F(v.x) + " " + F(v.y) + " " + F(v.z) + " " + F(q.w) + " " + flag + " " + F(f) + " " + player);
        }
        [RPC] void TakeColor(Color c) { ScriptHooks.Log("TakeColor"); }
        [RPC] void Throws(int value) { throw new InvalidOperationException("RPC threw " + value); }
        [RPC] IEnumerator Later(int value)
        {
            ScriptHooks.Log("Later first " + value);
            yield return null;
            ScriptHooks.Log("Later second " + value);
        }
        void NotAnRPC(int value) { ScriptHooks.Log("NotAnRPC"); }

        void OnSerializeNetworkView(BitStream stream, NetworkMessageInfo info)
        {
            s_LastStream = stream;
            ScriptHooks.Log("OnSerializeNetworkView packer " + (PointerOf(stream) != IntPtr.Zero) + " sender " + info.sender);
        }
        void OnNetworkInstantiate(NetworkMessageInfo info)
        {
            ScriptHooks.Log("OnNetworkInstantiate " + gameObject.name + " sender " + info.sender);
        }

        static IntPtr PointerOf(BitStream stream)
        {
            FieldInfo field = typeof(BitStream).GetField("m_Ptr", BindingFlags.NonPublic | BindingFlags.Instance);
            return (IntPtr)field.GetValue(stream);
        }
        // Whether the stream the last state serializer received lost its packer after the call.
        public static string LastStreamCleared() { return s_LastStream == null ? "none" : (PointerOf(s_LastStream) == IntPtr.Zero).ToString(); }
    }

    // A second script declaring one of the same RPCs.
    public class NetRPCSecond : MonoBehaviour
    {
        [RPC] void TakeInt(int value) { ScriptHooks.Log("Second.TakeInt " + value); }
    }
}

namespace VornaTests
{
    // A script whose state travels through its own serializer: every value kind of the stream.
    public class NetStateScript : MonoBehaviour
    {
        public int count = 7;
        public float speed = 1.5f;
        public bool flag = true;
        public Vector3 place = new Vector3(1, 2, 3);
        public string label = "abc";
        public char letter = 'x';
        public short small = 12;

        static string F(float v) { return v.ToString("0.###", CultureInfo.InvariantCulture); }

        void OnSerializeNetworkView(BitStream stream, NetworkMessageInfo info)
        {
            int c = count;
            float s = speed;
            bool f = flag;
            Vector3 p = place;
            string l = label;
            char ch = letter;
            short sh = small;
            stream.Serialize(ref c);
            stream.Serialize(ref s, 0.01f);
            stream.Serialize(ref f);
            stream.Serialize(ref p);
            stream.Serialize(ref l);
            stream.Serialize(ref ch);
            stream.Serialize(ref sh);
            NetRPCTarget.s_LastStream = stream;
            ScriptHooks.Log("state writing " + stream.isWriting + " reading " + stream.isReading + ": " + c + " " + F(s) + " " + f + " " +
                            F(p.x) + " " + F(p.y) + " " + F(p.z) + " " + l + " " + ch + " " + sh);
        }
    }

    public static class NetCalls
    {
        // A stream kept past its call has no packer behind it.
        public static string UseEndedStream()
        {
            try
            {
                bool reading = NetRPCTarget.s_LastStream.isReading;
                return "no exception " + reading;
            }
            catch (NullReferenceException e)
            {
                return "NullReferenceException:" + e.Message;
            }
        }
        public static string SendRPC(NetworkView view, int value)
        {
            view.RPC("TakeInt", RPCMode.All, value);
            return "sent";
        }
        // A ping's address while it lives, then what is left after destroying it twice.
        public static string PingDestroyedTwice()
        {
            Ping ping = new Ping("127.0.0.1");
            string ip = ping.ip;
            ping.DestroyPing();
            ping.DestroyPing();
            return ip + " " + ping.isDone + " " + ping.time + " [" + ping.ip + "]";
        }
        // Whether two views' identifiers are equal, and the first one's text.
        public static string SameID(NetworkView a, NetworkView b) { return (a.viewID == b.viewID) + " " + a.viewID + " " + a.viewID.isMine; }
        // The manager's state as scripts read it, then a server started and stopped from the script.
        public static string ServerFromScript()
        {
            string before = Network.peerType + " " + Network.connections.Length + " " + Network.player;
            Network.minimumAllocatableViewIDs = 250;
            Network.natFacilitatorIP = "10.1.2.3:5678";
            MasterServer.ipAddress = "127.0.0.1";
            MasterServer.port = 4321;
            MasterServer.dedicatedServer = true;
            NetworkConnectionError started = Network.InitializeServer(4, 0, false);
            string running = started + " " + Network.isServer + " " + Network.isClient + " " + Network.peerType + " " +
                             Network.player + " " + (Network.player.port > 0) + " " + Network.connections.Length;
            Network.Disconnect();
            return before + " | " + running + " | " + Network.peerType + " " + Network.natFacilitatorIP + " " +
                   Network.natFacilitatorPort + " " + MasterServer.ipAddress + ":" + MasterServer.port + " " + MasterServer.dedicatedServer;
        }
        // Instantiating a prefab whose native object is gone.
        public static string InstantiateGone(VornaEngine.Object prefab)
        {
            try
            {
                VornaEngine.Object made = Network.Instantiate(prefab, new Vector3(0, 0, 0), new Quaternion(0, 0, 0, 1), 0);
                return "made " + (made != null);
            }
            catch (NullReferenceException)
            {
                return "NullReferenceException";
            }
        }
        public static string IsServerGuarded()
        {
            try
            {
                return "read " + Network.isServer;
            }
            catch (ArgumentException e)
            {
                return "ArgumentException:" + e.Message;
            }
        }
        // The master server's host list as scripts see it.
        public static string Hosts()
        {
            HostData[] hosts = MasterServer.PollHostList();
            string text = hosts.Length.ToString();
            foreach (HostData host in hosts)
                text += " [" + host.gameType + " " + host.gameName + " " + host.useNat + " " + host.connectedPlayers + "/" +
                        host.playerLimit + " " + string.Join(",", host.ip) + " " + host.port + " " + host.passwordProtected +
                        " " + host.comment + " " + host.guid + "]";
            return text;
        }
        // The view found by the given view's identifier, and the identifier's text and comparisons.
        public static string FindByID(NetworkView view)
        {
            NetworkViewID id = view.viewID;
            NetworkView found = NetworkView.Find(id);
            return (found == null ? "null" : (found == view).ToString()) + " " + id + " " + (id == NetworkViewID.unassigned) + " " + view.group;
        }
    }
}

using System;
using System.Runtime.InteropServices;

namespace VornaEngine
{
    // Marks a script method that remote peers may call by name.
    [AttributeUsage(AttributeTargets.Method, AllowMultiple = false)]
    public sealed class RPC : Attribute {}

    // A connected peer by its player index (-1: none).
    [StructLayout(LayoutKind.Sequential)]
    public struct NetworkPlayer
    {
        internal int index;
        public NetworkPlayer(int index) { this.index = index; }
        public override string ToString() { return index.ToString(); }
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

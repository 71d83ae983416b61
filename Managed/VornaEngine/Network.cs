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

    // A network view's identifier as the native side stores it: level prefix, number, type.
    [StructLayout(LayoutKind.Sequential)]
    public struct NetworkViewID
    {
        internal int a;
        internal int b;
        internal int c;
        internal NetworkViewID(int levelPrefix, int id, int type) { a = levelPrefix; b = id; c = type; }
    }

    // What the receiver of an RPC or a state update learns about it.
    [StructLayout(LayoutKind.Sequential)]
    public struct NetworkMessageInfo
    {
        internal double m_TimeStamp;
        internal NetworkPlayer m_Sender;
        internal NetworkViewID m_ViewID;
        public double timestamp { get { return m_TimeStamp; } }
        public NetworkPlayer sender { get { return m_Sender; } }
    }

    // The stream of a state update handed to OnSerializeNetworkView: the native value packer of
    // that update, cleared when the call returns.
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class BitStream
    {
        internal IntPtr m_Ptr;
    }
}

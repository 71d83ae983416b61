#pragma once
// The one-byte IDs of the peer layer's own packets (below 127; the engine's messages start at
// 127). Status packets carry the ID alone unless noted.
enum PeerMessageID
{
    ID_RPC = 11,                                  // an RPC call (see NetworkPeer::RPC)
    ID_CONNECTION_REQUEST_ACCEPTED = 14,          // our outgoing connection was accepted
    ID_CONNECTION_ATTEMPT_FAILED = 15,            // no answer after every connect attempt
    ID_ALREADY_CONNECTED = 16,                    // the remote peer already has a connection from us
    ID_NEW_INCOMING_CONNECTION = 17,              // a remote peer connected to us
    ID_NO_FREE_INCOMING_CONNECTIONS = 18,         // the remote peer accepts no more connections
    ID_DISCONNECTION_NOTIFICATION = 19,           // the remote peer closed the connection
    ID_CONNECTION_LOST = 20,                      // the remote peer stopped answering
    ID_RSA_PUBLIC_KEY_MISMATCH = 21,
    ID_CONNECTION_BANNED = 22,
    ID_INVALID_PASSWORD = 23,                     // the remote peer refused our password
    ID_MODIFIED_PACKET = 26,
    ID_TIMESTAMP = 27,                            // followed by an 8-byte time, then the real ID
    ID_PONG = 28,                                 // answer to an unconnected ping: 8-byte ping time
    // NAT punch-through through a facilitator: the request names the target's GUID; the
    // facilitator answers both sides with 64: the other side's address, its GUID and one byte,
    // 1 for the side that asked.
    ID_NAT_PUNCHTHROUGH_REQUEST = 63,
    ID_NAT_CONNECT_AT_ADDRESS = 64,
    ID_NAT_TARGET_NOT_CONNECTED = 69,             // followed by the target's GUID
    ID_NAT_TARGET_UNRESPONSIVE = 70,
    ID_NAT_CONNECTION_TO_TARGET_LOST = 71,        // followed by the target's GUID
    ID_NAT_ALREADY_IN_PROGRESS = 72,
    ID_NAT_PUNCHTHROUGH_FAILED = 73,              // followed by one bit: we started the attempt
    ID_NAT_PUNCHTHROUGH_SUCCEEDED = 74,           // second byte not 0: we started the attempt
    // The lightweight-database messages of the master server.
    ID_DATABASE_QUERY_REQUEST = 75,
    ID_DATABASE_UPDATE_ROW = 76,
    ID_DATABASE_REMOVE_ROW = 77,
    ID_DATABASE_QUERY_REPLY = 78,
    ID_DATABASE_UNKNOWN_TABLE = 79,
    ID_DATABASE_INCORRECT_PASSWORD = 80,
    // NAT type detection against the connection tester: the result carries the type in its
    // second byte (0 none, 1 full cone, 2 address restricted, 3 port restricted, 4 symmetric).
    ID_NAT_TYPE_DETECTION_REQUEST = 107,
    ID_NAT_TYPE_DETECTION_RESULT = 108
};

// Send priorities and reliabilities of the peer layer.
enum PacketPriority
{
    SYSTEM_PRIORITY = 0,
    HIGH_PRIORITY = 1,
    MEDIUM_PRIORITY = 2,
    LOW_PRIORITY = 3
};

enum PacketReliability
{
    UNRELIABLE = 0,
    UNRELIABLE_SEQUENCED = 1,
    RELIABLE = 2,
    RELIABLE_ORDERED = 3,
    RELIABLE_SEQUENCED = 4
};

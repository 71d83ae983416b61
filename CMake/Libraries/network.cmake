# network: subsystem 23 (numbered 23.2, above the profiler's 23): the network manager with its
# packet dispatch and RPC routing, the peer layer over ENet (bit
# streams, addresses and GUIDs, the string compressor, connections with their handshake,
# unconnected pings, RPCs by name), the network utility with the ICMP ping, and the network view
# identifiers with their batch allocator; the bit-stream packer, the observed components' state
# serializers (transform, rigid body, legacy animation, script) and the network view with its state
# synchronisation and its RPCs on script methods with their managed arguments; the connection tester.
pkg_check_modules(ENET REQUIRED IMPORTED_TARGET libenet)
vorna_library(network SUBSYSTEM 23.2
  DIRS Runtime/Network Runtime/Network/Peer Runtime/Network/PlayerCommunicator
  DEPS animation physics scripting input serialize objects core
  PUBLIC_LIBS PkgConfig::ENET resolv)

# The local stand-ins of the outside network services, which the tests start as processes on
# 127.0.0.1: VornaMasterServer (the master server's host tables), VornaConnectionTester (NAT type
# answers and port tests), VornaFacilitator (NAT punch-through introductions) and VornaProxy (the
# relay between proxied clients and servers). Each is a small program over the peer layer.
foreach(standIn MasterServer ConnectionTester Facilitator Proxy)
  add_executable(Vorna${standIn} Tools/NetworkStandIns/${standIn}Main.cpp)
  target_link_libraries(Vorna${standIn} PRIVATE network)
endforeach()

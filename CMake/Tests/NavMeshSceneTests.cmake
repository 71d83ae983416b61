# Subsystem 22, the engine side of navigation: the NavMesh asset and its queries, the height
# provider, the layers and settings managers, the navigation manager and the agent, obstacle and
# off-mesh link components in a running scene, over tiles of the project's tile writer.
vorna_test(NavMeshSceneTests DIRS Tests/NavMesh/Scene
           FILES Tests/Utilities/ObjectModelTestEnvironment.cpp Tests/Utilities/LogCapture.cpp
                 Tests/Misc/ObjectTransferTestSupport.cpp
           LIBS navmesh navtilewriter)

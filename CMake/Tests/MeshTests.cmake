# Subsystem 11: vertex data and the mesh model, against the recording device.
vorna_test(MeshTests DIRS Tests/Filters/Mesh FILES Tools/DataFolderBuilder/CubeMeshFiller.cpp Tests/Utilities/LogCapture.cpp Tests/Utilities/ObjectModelTestEnvironment.cpp Tests/Misc/ObjectTransferTestSupport.cpp
           LIBS meshes datafolderbuilder gfxtestsupport)

# Subsystem 20's immediate-mode GUI core: UTF-16 text, control ids and keyboard focus, the
# event filtering, the clip stack and its clip texture matrix, and the event dispatcher with
# behaviours that stand in for scripts (events fed through the input layer's queue), the
# console, cursor lock and the reproduction log's "Events" section; the styles' drawing (vertex
# bounds of the recording device's chunks), measuring and controls, and the windows.
vorna_test(IMGUITests DIRS Tests/IMGUI FILES Tests/Utilities/LogCapture.cpp Tests/Utilities/ObjectModelTestEnvironment.cpp
           LIBS imgui gfxtestsupport)
# The GUI's built-in shader texts are read from the sample's description.
target_compile_definitions(IMGUITests PRIVATE VORNA_SAMPLE_DESCRIPTION="${CMAKE_SOURCE_DIR}/Samples/SampleGame.desc")

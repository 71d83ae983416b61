# Subsystem 20's legacy GUI layer: the element registry and the camera's GUI layer with probe
# elements, GUI textures and GUI texts drawn through the recording device, with the built-in GUI
# texture shader and a fixed-metric "Arial.ttf" made as built-in resources in the test; their
# stored forms.
vorna_test(GUILayerTests DIRS Tests/Camera/RenderLayers
           FILES Tests/Utilities/ObjectModelTestEnvironment.cpp Tests/Utilities/LogCapture.cpp
                 Tests/BaseClasses/SceneTestSupport.cpp Tests/Misc/ObjectTransferTestSupport.cpp
           LIBS imgui gfxtestsupport)

# Subsystem 16: the keyframe curves and curve utilities (the curves library), with the probe of
# damaged stored curves through a stand-in asset; animation clips with their stored form, muscle
# constants and the probe of damaged stored clips, built by the data-folder tool's clip filler.
vorna_test(AnimationTests DIRS Tests/Animation
           FILES Tests/Utilities/LogCapture.cpp Tests/Utilities/ObjectModelTestEnvironment.cpp
                 Tests/Misc/ObjectTransferTestSupport.cpp Tools/DataFolderBuilder/AnimationClipFiller.cpp
           LIBS animation curves datafolderbuilder serialize)

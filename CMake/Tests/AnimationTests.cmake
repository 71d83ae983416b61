# Subsystem 16: the keyframe curves and curve utilities (the curves library), with the probe of
# damaged stored curves through a stand-in asset; animation clips with their stored form, muscle
# constants and the probe of damaged stored clips, built by the data-folder tool's clip filler;
# runtime animator controllers with the probe of damaged stored controllers, built by the Kinemo
# builders and the tool's controller filler; avatars built by the tool's avatar fillers; the animator's root motion taken by real bodies.
vorna_test(AnimationTests DIRS Tests/Animation
           FILES Tests/Utilities/LogCapture.cpp Tests/Utilities/ObjectModelTestEnvironment.cpp Tests/BaseClasses/SceneTestSupport.cpp
                 Tests/Misc/ObjectTransferTestSupport.cpp Tools/DataFolderBuilder/AnimationClipFiller.cpp
                 Tools/DataFolderBuilder/AnimatorControllerFiller.cpp Tools/DataFolderBuilder/AvatarFiller.cpp
           LIBS animation physics curves kinemobuilders datafolderbuilder serialize)

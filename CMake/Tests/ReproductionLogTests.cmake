# The reproduction log: instructions, recording and playback of time and input records in a
# private folder, the number forms, the remap file, and hostile logs fed to playback.
vorna_test(ReproductionLogTests FILES Tests/Misc/ReproductionLogTests.cpp Tests/Misc/ReproductionLogTestSupport.cpp
                                      Tests/Misc/ReproductionLogFuzzTests.cpp Tests/Misc/Fuzz/ReproductionLogFuzzTarget.cpp
                                      Tests/Utilities/LogCapture.cpp
           LIBS input)

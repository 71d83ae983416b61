# The development console against a recording GUI, with the log, the script calls and the
# desktop opener (a fake one first on PATH).
vorna_test(DeveloperConsoleTests FILES Tests/Misc/DeveloperConsoleTests.cpp Tests/Utilities/ObjectModelTestEnvironment.cpp
           LIBS scripting)

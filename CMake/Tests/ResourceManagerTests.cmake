# The resource manager and the built-in resource table, with their own persistent
# manager and a built-in resources file written at start-up.
vorna_test(ResourceManagerTests DIRS Tests/Misc/ResourceManager FILES Tests/Utilities/LogCapture.cpp Tests/Misc/ObjectTransferTestSupport.cpp
           LIBS datafolderbuilder serialize)

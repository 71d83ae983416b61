# The Prismel shader language: scanner, grammar, parse driver and runtime build.
vorna_test(PrismelTests DIRS Tests/Prismel
           FILES Tests/Graphics/TextureTestEnvironment.cpp Tests/Utilities/ObjectModelTestEnvironment.cpp
           LIBS shaders graphics gfxtestsupport)

# The engine-wide globals built before main (markers, property names, keywords, tables,
# constants, the ordered start-up registrations), in a program linked like the player.
vorna_test(StaticInitializerTests DIRS Tests/Utilities/StaticInitializers LIBS winplayer shaders)

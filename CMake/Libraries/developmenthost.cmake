# developmenthost: the project's development host stand-in for the player connection (finds or
# accepts a player, switches its profiler on, decodes its frame records with the frame record
# reader), used by the player's tests and by Tools/run-sample.sh (VORNA_SAMPLE_HOST=1) through
# the tool VornaDevelopmentHost. Standard library and POSIX sockets only.
vorna_library(developmenthost SUBSYSTEM 23 DIRS Tools/DevelopmentHost EXCLUDE Tools/DevelopmentHost/main.cpp
              FILES Tests/Profiler/FrameRecordReader.cpp)
add_executable(VornaDevelopmentHost Tools/DevelopmentHost/main.cpp)
target_link_libraries(VornaDevelopmentHost PRIVATE developmenthost)

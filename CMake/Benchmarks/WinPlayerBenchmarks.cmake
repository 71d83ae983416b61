# The player's message loop: a paused, inactive player's processor time; one empty-queue turn
# against a bare SDL_PollEvent loop.
vorna_benchmark(WinPlayerBenchmarks FILES Benchmarks/WinPlayer/MessageLoopBenchmarks.cpp LIBS winplayer)
# 10,000 PlayerPrefs SetInt + GetInt pairs on the registry store against SQLite with one durable
# transaction per write.
find_package(SQLite3 REQUIRED)
vorna_benchmark(PlayerPrefsBenchmarks FILES Benchmarks/WinPlayer/PlayerPrefsBenchmark.cpp LIBS player SQLite::SQLite3)
# The OpenGL ES 2.0 loader against a bare dlopen / dlsym loop over the same 558 lookups.
vorna_benchmark(GLESLoaderBenchmarks FILES Benchmarks/WinPlayer/GLESLoaderBenchmark.cpp LIBS winplayer)
# The crash stack walk over 100 frames against glibc's backtrace; a crashing probe's time to exit
# with the crash handler (silent, report written) against the same probe without it.
vorna_benchmark(CrashReportBenchmarks FILES Benchmarks/WinPlayer/CrashReportBenchmark.cpp LIBS winplayer)
# The configuration dialog and capture prompt left idle for 2 s (processor time) against a bare
# SDL_WaitEventTimeout loop of 20 ms; one full repaint of the dialog against SDL_FillRect.
vorna_benchmark(ConfigurationDialogBenchmarks FILES Benchmarks/WinPlayer/ConfigurationDialogBenchmarks.cpp LIBS winplayer)

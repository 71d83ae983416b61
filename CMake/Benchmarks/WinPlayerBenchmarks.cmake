# The player's message loop: a paused, inactive player's processor time; one empty-queue turn
# against a bare SDL_PollEvent loop.
vorna_benchmark(WinPlayerBenchmarks FILES Benchmarks/WinPlayer/MessageLoopBenchmarks.cpp LIBS winplayer)
# 10,000 PlayerPrefs SetInt + GetInt pairs on the registry store against SQLite with one durable
# transaction per write.
find_package(SQLite3 REQUIRED)
vorna_benchmark(PlayerPrefsBenchmarks FILES Benchmarks/WinPlayer/PlayerPrefsBenchmark.cpp LIBS player SQLite::SQLite3)
# The configuration dialog and capture prompt left idle for 2 s (processor time) against a bare
# SDL_WaitEventTimeout loop of 20 ms; one full repaint of the dialog against SDL_FillRect.
vorna_benchmark(ConfigurationDialogBenchmarks FILES Benchmarks/WinPlayer/ConfigurationDialogBenchmarks.cpp LIBS winplayer)

# The player's message loop: a paused, inactive player's processor time; one empty-queue turn
# against a bare SDL_PollEvent loop.
vorna_benchmark(WinPlayerBenchmarks FILES Benchmarks/WinPlayer/MessageLoopBenchmarks.cpp LIBS winplayer)

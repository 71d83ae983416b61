#pragma once
// The built player as a child process of a window test: started with its arguments, waited for
// with a bound, killed when it overstays.
#include <string>
#include <vector>
#include <sys/types.h>

// Starts the player with the arguments (after its path); 0 when it cannot be started.
pid_t StartPlayer(const std::vector<std::string>& arguments);
// The same for a player executable elsewhere (a game folder's copy).
pid_t StartPlayerAt(const std::string& executable, const std::vector<std::string>& arguments);
// Waits up to timeoutSeconds for the player to end; then kills it. True when it ended by itself
// with exit code 0; *ended tells whether it ended by itself.
bool WaitForPlayerExitZero(pid_t pid, double timeoutSeconds, bool* ended);
// The file's text (at most maxBytes), empty when it cannot be read.
std::string ReadTextFile(const std::string& path, size_t maxBytes = 65536);

#pragma once
// What a hostile data folder may hold in place of a file, for tests of readers that must
// refuse it at once, and a bounded wait that ends the test run instead of hanging it.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

enum class SpecialFile { kFifo, kFolder, kLinkLoop, kEndlessDevice };

struct SpecialFileCase
{
    SpecialFile form;
    const char* what;
};

const SpecialFileCase kSpecialFileCases[] = {{SpecialFile::kFifo, "a FIFO"},
                                             {SpecialFile::kFolder, "a folder"},
                                             {SpecialFile::kLinkLoop, "a link loop"},
                                             {SpecialFile::kEndlessDevice, "a link to /dev/zero"}};

// Replaces whatever stands at path by the special file; true when it was made.
inline bool MakeSpecialFile(const std::string& path, SpecialFile form)
{
    std::remove(path.c_str());
    rmdir(path.c_str());
    switch (form)
    {
    case SpecialFile::kFifo: return mkfifo(path.c_str(), 0600) == 0;
    case SpecialFile::kFolder: return mkdir(path.c_str(), 0700) == 0;
    case SpecialFile::kLinkLoop: return symlink(path.c_str(), path.c_str()) == 0;
    case SpecialFile::kEndlessDevice: return symlink("/dev/zero", path.c_str()) == 0;
    }
    return false;
}

// Runs the call on a thread of its own; when it has not returned within the limit, the call is
// blocked for good (on a FIFO or an endless read): the process says so and ends, since the
// thread cannot be taken back.
inline void RunWithinOrEndTestRun(double seconds, const char* what, const std::function<void()>& call)
{
    std::packaged_task<void()> task(call);
    std::future<void> done = task.get_future();
    std::thread worker(std::move(task));
    if (done.wait_for(std::chrono::duration<double>(seconds)) != std::future_status::ready)
    {
        std::fprintf(stderr, "FAILED: %s did not return within %.0f seconds\n", what, seconds);
        std::fflush(stderr);
        std::_Exit(1);
    }
    worker.join();
    done.get();
}

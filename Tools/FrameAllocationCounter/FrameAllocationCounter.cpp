// Preloaded into the player (LD_PRELOAD) by Tools/count-frame-allocations.py: counts the C
// heap requests (malloc, calloc, realloc and the aligned forms) the process's main thread makes
// in each presented frame, a frame ending at each eglSwapBuffers (on whichever thread presents:
// the render thread of a threaded device). A request whose caller lies in
// the player's own code is an engine allocation (with VORNA_PLAIN_MALLOC every labelled engine
// allocation and operator new is one); any other is a library's (driver, runtime).
//   VORNA_COUNT_FIRST, VORNA_COUNT_LAST  frames counted: [first, last) (defaults 300, 1300)
//   VORNA_COUNT_REPORT                   report file, written once frame last begins or at exit
// The report lists the totals and, per distinct call stack, the count and the first and last
// frame it was seen. Stacks follow the frame-pointer chain
// (every target keeps frame pointers); the player's frames are given as offsets into its file.
// Nothing here allocates: the tables are static and the report is written with write(2).
#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
// The main thread's stack end as the program started: every frame of that thread lies below.
extern void* __libc_stack_end;
}

namespace
{
const int kDepth = 10;
const int kStacks = 2048;

struct Stack
{
    uintptr_t frames[kDepth];
    int depth;
    long count;
    long firstFrame;
    long lastFrame;
};

Stack s_Stacks[kStacks];
std::atomic<long> s_Frame{ -1 };  // -1 until the first swap
long s_First = 300;
long s_Last = 1300;
long s_EngineCount = 0;
long s_LibraryCount = 0;
long s_Unrecorded = 0;  // requests that found their table full
uintptr_t s_ExecutableBase = 0;
uintptr_t s_TextBegin = 0;
uintptr_t s_TextEnd = 0;
uintptr_t s_StackTop = 0;
bool s_Reported = false;
char s_ReportPath[512];
__thread int t_Inside = 0;
__thread int t_IsMain = -1;  // -1 until the thread first asks

bool IsMainThread()
{
    if (t_IsMain < 0)
        t_IsMain = gettid() == getpid() ? 1 : 0;
    return t_IsMain == 1;
}

int FindExecutable(dl_phdr_info* info, size_t, void*)
{
    // The first object listed is the executable.
    s_ExecutableBase = info->dlpi_addr;
    for (int i = 0; i < info->dlpi_phnum; ++i)
    {
        const ElfW(Phdr)& p = info->dlpi_phdr[i];
        if (p.p_type == PT_LOAD && (p.p_flags & PF_X) != 0)
        {
            s_TextBegin = info->dlpi_addr + p.p_vaddr;
            s_TextEnd = s_TextBegin + p.p_memsz;
        }
    }
    return 1;
}

long ReadNumber(const char* name, long fallback)
{
    const char* text = getenv(name);
    if (text == nullptr || *text == '\0')
        return fallback;
    char* end = nullptr;
    const long value = strtol(text, &end, 10);
    return *end == '\0' && value >= 0 ? value : fallback;
}

void Start()
{
    ++t_Inside;
    dl_iterate_phdr(FindExecutable, nullptr);
    s_StackTop = uintptr_t(__libc_stack_end);
    s_First = ReadNumber("VORNA_COUNT_FIRST", s_First);
    s_Last = ReadNumber("VORNA_COUNT_LAST", s_Last);
    const char* path = getenv("VORNA_COUNT_REPORT");
    snprintf(s_ReportPath, sizeof(s_ReportPath), "%s", path != nullptr ? path : "");
    --t_Inside;
}

bool InExecutable(uintptr_t address) { return address >= s_TextBegin && address < s_TextEnd; }

// The return addresses of the frame chain from fp up, while it stays on the main stack (so
// that a library frame without a frame pointer ends the walk instead of a bad read).
int Walk(const uintptr_t* fp, uintptr_t* frames)
{
    const uintptr_t* previous = static_cast<const uintptr_t*>(__builtin_frame_address(0));
    int depth = 0;
    while (depth < kDepth)
    {
        const uintptr_t at = uintptr_t(fp);
        if (at % sizeof(uintptr_t) != 0 || fp <= previous || at + 2 * sizeof(uintptr_t) > s_StackTop)
            break;
        frames[depth++] = fp[1];
        previous = fp;
        fp = reinterpret_cast<const uintptr_t*>(fp[0]);
    }
    return depth;
}

void Record(const uintptr_t* fp, long frame)
{
    uintptr_t frames[kDepth];
    const int depth = Walk(fp, frames);
    const bool engine = depth > 0 && InExecutable(frames[0]);
    ++(engine ? s_EngineCount : s_LibraryCount);
    uint64_t hash = 1469598103934665603ull;
    for (int i = 0; i < depth; ++i)
        hash = (hash ^ frames[i]) * 1099511628211ull;
    for (int probe = 0; probe < kStacks; ++probe)
    {
        Stack& s = s_Stacks[(hash + uint64_t(probe)) % kStacks];
        if (s.count == 0)
        {
            memcpy(s.frames, frames, sizeof(frames));
            s.depth = depth;
            s.firstFrame = frame;
        }
        else if (s.depth != depth || memcmp(s.frames, frames, sizeof(uintptr_t) * size_t(depth)) != 0)
            continue;
        ++s.count;
        s.lastFrame = frame;
        return;
    }
    ++s_Unrecorded;
}

// Always inlined into the entry points, so that the frame chain starts at theirs.
__attribute__((always_inline)) inline void Count()
{
    const long frame = s_Frame.load(std::memory_order_relaxed);
    if (frame < s_First || frame >= s_Last || t_Inside != 0 || !IsMainThread())
        return;
    ++t_Inside;
    Record(static_cast<const uintptr_t*>(__builtin_frame_address(0)), frame);
    --t_Inside;
}

void Append(int fd, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Append(int fd, const char* format, ...)
{
    char line[1024];
    va_list arguments;
    va_start(arguments, format);
    const int n = vsnprintf(line, sizeof(line), format, arguments);
    va_end(arguments);
    if (n > 0 && write(fd, line, size_t(n) < sizeof(line) ? size_t(n) : sizeof(line) - 1) < 0)
        return;
}

void Report()
{
    if (s_Reported || s_ReportPath[0] == '\0')
        return;
    s_Reported = true;
    ++t_Inside;
    const int fd = open(s_ReportPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
    {
        --t_Inside;
        return;
    }
    Append(fd, "frames %ld\nwindow %ld %ld\nengine %ld\nlibrary %ld\nunrecorded %ld\n", s_Frame.load() + 1, s_First, s_Last,
           s_EngineCount, s_LibraryCount, s_Unrecorded);
    for (const Stack& s : s_Stacks)
    {
        if (s.count == 0)
            continue;
        const bool engine = s.depth > 0 && InExecutable(s.frames[0]);
        Append(fd, "stack %s %ld %ld %ld", engine ? "engine" : "library", s.count, s.firstFrame, s.lastFrame);
        for (int i = 0; i < s.depth; ++i)
        {
            // A return address names the call before it: one byte back stays inside that call.
            const uintptr_t address = s.frames[i] - 1;
            Dl_info info;
            if (InExecutable(address))
                Append(fd, " %#lx", static_cast<unsigned long>(address - s_ExecutableBase));
            else if (dladdr(reinterpret_cast<void*>(address), &info) != 0 && info.dli_fname != nullptr)
            {
                const char* slash = strrchr(info.dli_fname, '/');
                Append(fd, " %s+%#lx", slash != nullptr ? slash + 1 : info.dli_fname,
                       static_cast<unsigned long>(address - uintptr_t(info.dli_fbase)));
            }
            else
                Append(fd, " ?");
        }
        Append(fd, "\n");
    }
    close(fd);
    --t_Inside;
}

__attribute__((destructor)) void ReportAtExit()
{
    if (s_Frame >= 0)
        Report();
}

typedef unsigned (*SwapBuffers)(void*, void*);
}

extern "C" {
__attribute__((visibility("default"))) void* malloc(size_t size)
{
    Count();
    return __libc_malloc(size);
}

__attribute__((visibility("default"))) void* calloc(size_t count, size_t size)
{
    Count();
    return __libc_calloc(count, size);
}

__attribute__((visibility("default"))) void* realloc(void* p, size_t size)
{
    Count();
    return __libc_realloc(p, size);
}

__attribute__((visibility("default"))) void* memalign(size_t align, size_t size)
{
    Count();
    return __libc_memalign(align, size);
}

__attribute__((visibility("default"))) void* aligned_alloc(size_t align, size_t size)
{
    Count();
    return __libc_memalign(align, size);
}

__attribute__((visibility("default"))) int posix_memalign(void** out, size_t align, size_t size)
{
    Count();
    if (align < sizeof(void*) || (align & (align - 1)) != 0)
        return 22;  // EINVAL
    void* p = __libc_memalign(align, size);
    if (p == nullptr)
        return 12;  // ENOMEM
    *out = p;
    return 0;
}

// The frame mark: each presented frame ends here.
__attribute__((visibility("default"))) unsigned eglSwapBuffers(void* display, void* surface)
{
    static SwapBuffers next = nullptr;
    if (next == nullptr)
    {
        ++t_Inside;
        next = reinterpret_cast<SwapBuffers>(dlsym(RTLD_NEXT, "eglSwapBuffers"));
        --t_Inside;
        Start();
    }
    const unsigned result = next != nullptr ? next(display, surface) : 0;
    if (s_Frame.fetch_add(1) + 1 == s_Last)
        Report();
    return result;
}
}

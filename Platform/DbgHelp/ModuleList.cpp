/*
 * Streams the maps text through one static buffer, cuts it into lines and feeds them to
 * ModuleWalk. The walk keeps one module open, widens it while mappings of the same file follow,
 * and hands it to the visitor once something else begins. A module is therefore reported later
 * than the line that starts it. FindModuleForAddress is a visitor that stops at the first match.
 */
#include "Platform/DbgHelp/ModuleList.h"
#include "Platform/DbgHelp/SafeMemory.h"
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace
{
// Parses a hex number at p, advancing it.
uintptr_t ParseHex(const char*& p, const char* end)
{
    uintptr_t value = 0;
    for (; p < end; ++p)
    {
        const char c = *p;
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            break;
        value = value * 16 + uintptr_t(digit);
    }
    return value;
}

void SkipField(const char*& p, const char* end)
{
    while (p < end && *p != ' ')
        ++p;
    while (p < end && *p == ' ')
        ++p;
}

bool SamePath(const char* a, const char* b)
{
    for (; *a != 0 && *a == *b; ++a, ++b)
    {
    }
    return *a == *b;
}

struct ModuleWalk
{
    ModuleVisitor visit;
    void* userData;
    ModuleInfo current;
    char linePath[sizeof(ModuleInfo::path)];
    bool open;
    bool stopped;
    int count;

    void Flush()
    {
        if (!open || stopped)
            return;
        // Closed before the checks, so a module is tested and reported at most once, whatever the
        // outcome.
        open = false;
        unsigned char magic[4];
        // Read through the guarded call because the mapping may be unreadable or already gone;
        // such a file is skipped and not counted.
        if (!ReadMemorySafely(current.base, magic, sizeof(magic)) || magic[0] != 0x7f || magic[1] != 'E' ||
            magic[2] != 'L' || magic[3] != 'F')
            return;
        ++count;
        if (!visit(current, userData))
            stopped = true;
    }

    // One line of the maps file: "start-end perms offset dev inode   path".
    void Line(const char* p, const char* end)
    {
        const uintptr_t start = ParseHex(p, end);
        if (p >= end || *p != '-')
            return;
        ++p;
        const uintptr_t stop = ParseHex(p, end);
        // p rests on the space after the end address, so this call only steps over that space.
        SkipField(p, end);
        SkipField(p, end); // permissions
        const uintptr_t offset = ParseHex(p, end);
        SkipField(p, end);
        SkipField(p, end); // device
        SkipField(p, end); // inode
        if (p >= end || *p != '/')
        {
            Flush(); // an anonymous or special mapping ends the module before it
            return;
        }
        char* path = linePath;
        size_t length = 0;
        for (; p < end && length + 1 < sizeof(linePath); ++p)
            path[length++] = *p;
        path[length] = 0;
        // With 1000-3000 and then 3000-5000 of one file, the size grows from 0x2000 to 0x4000 and
        // the base stays.
        if (open && SamePath(path, current.path) && start >= current.base)
        {
            current.size = stop - current.base;
            return;
        }
        Flush();
        // A mapping from further inside a file cannot open a module, but it has still closed the
        // previous one.
        if (offset != 0)
            return;
        current.base = start;
        current.size = stop - start;
        for (size_t i = 0; i <= length; ++i)
            current.path[i] = path[i];
        open = true;
    }
};
}

int EnumerateModules(ModuleVisitor visit, void* userData)
{
    const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // Static storage: the crash handler may run on a small signal stack (the managed runtime's).
    // One enumeration runs at a time (visitors never enumerate again).
    static ModuleWalk walk;
    static char buffer[4096];
    walk.visit = visit;
    walk.userData = userData;
    // The walk is static, so what an earlier enumeration left must be cleared.
    walk.open = walk.stopped = false;
    walk.count = 0;
    size_t pending = 0;
    for (;;)
    {
        const ssize_t got = read(fd, buffer + pending, sizeof(buffer) - pending);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        pending += size_t(got);
        size_t lineStart = 0;
        for (size_t i = 0; i < pending; ++i)
            if (buffer[i] == '\n')
            {
                walk.Line(buffer + lineStart, buffer + i);
                lineStart = i + 1;
            }
        // Without this the next read would ask for 0 bytes, return 0 and pass for the end of the
        // file.
        if (lineStart == 0 && pending == sizeof(buffer))
            lineStart = pending; // a line longer than the buffer is dropped
        for (size_t i = lineStart; i < pending; ++i)
            buffer[i - lineStart] = buffer[i];
        pending -= lineStart;
    }
    close(fd);
    // The last module has no following line to close it.
    walk.Flush();
    return walk.count;
}

bool FindModuleForAddress(uintptr_t address, ModuleInfo& out)
{
    struct Search
    {
        uintptr_t address;
        ModuleInfo* out;
        bool found;
    } search = {address, &out, false};
    EnumerateModules(
        [](const ModuleInfo& module, void* p) {
            Search& s = *static_cast<Search*>(p);
            // Subtracting after the lower-bound test avoids base + size, which could wrap. The
            // match is copied out because module refers to the static walk, which later lines
            // overwrite.
            if (s.address >= module.base && s.address - module.base < module.size)
            {
                *s.out = module;
                s.found = true;
                return false;
            }
            return true;
        },
        &search);
    return search.found;
}

/*
 * ReadMemorySafely is all or nothing; ReadMemoryUpTo calls it page by page to keep what can be
 * read before the first failure.
 */
#include "Platform/DbgHelp/SafeMemory.h"
#include <sys/uio.h>
#include <unistd.h>

bool ReadMemorySafely(uintptr_t address, void* out, size_t size)
{
    if (size == 0)
        return true;
    iovec local = {out, size};
    iovec remote = {reinterpret_cast<void*>(address), size};
    // A short count means only part was readable, so it is a failure even if out already holds
    // some bytes.
    return process_vm_readv(getpid(), &local, 1, &remote, 1, 0) == ssize_t(size);
}

size_t ReadMemoryUpTo(uintptr_t address, void* out, size_t size)
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    size_t done = 0;
    while (done < size)
    {
        // One page at a time, so a partly readable range gives its readable start.
        const uintptr_t at = address + done;
        // From 0x1ff0 with 4096-byte pages the first chunk is 16 bytes; later ones start on page
        // boundaries.
        size_t chunk = page - size_t(at % page);
        if (chunk > size - done)
            chunk = size - done;
        if (!ReadMemorySafely(at, static_cast<char*>(out) + done, chunk))
            break;
        done += chunk;
    }
    return done;
}

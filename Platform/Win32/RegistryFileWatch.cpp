#include "Platform/Win32/RegistryFileWatch.h"
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace
{
// File systems whose every change passes through this kernel: ext2-4, XFS, Btrfs, F2FS, tmpfs.
// Network, user-space and stacked file systems can change under it unreported.
bool LocalFileSystem(int fd)
{
    struct statfs info;
    if (fstatfs(fd, &info) != 0)
        return false;
    switch (static_cast<unsigned long>(info.f_type))
    {
    case 0xEF53ul:     // ext2, ext3, ext4
    case 0x58465342ul: // XFS
    case 0x9123683Eul: // Btrfs
    case 0xF2F52010ul: // F2FS
    case 0x01021994ul: // tmpfs
        return true;
    default:
        return false;
    }
}

const uint32_t kChanges = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVE_SELF | IN_DELETE_SELF;
}

RegistryFileWatch::~RegistryFileWatch()
{
    if (m_Fd != -1 && m_Owner == getpid())
        close(m_Fd);
}

void RegistryFileWatch::Reset()
{
    for (int slot = 0; slot < kSlots; ++slot)
    {
        m_Watch[slot] = -1;
        m_Quiet[slot] = false;
        m_Live[slot] = false;
    }
}

bool RegistryFileWatch::Ready()
{
    const pid_t self = getpid();
    if (m_Fd != -1 && m_Owner != self)
    {
        // A forked child: the notifications are its parent's, which it leaves to it.
        close(m_Fd);
        m_Fd = -1;
        Reset();
    }
    if (m_Fd == -1)
    {
        m_Fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        m_Owner = self;
    }
    return m_Fd != -1;
}

void RegistryFileWatch::Drain()
{
    alignas(struct inotify_event) char events[4096];
    for (;;)
    {
        const ssize_t n = read(m_Fd, events, sizeof(events));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return;
        if (n <= 0)
        {
            // Nothing can be told any more.
            for (int slot = 0; slot < kSlots; ++slot)
                m_Quiet[slot] = m_Live[slot] = false;
            return;
        }
        for (ssize_t at = 0; at + ssize_t(sizeof(struct inotify_event)) <= n;)
        {
            struct inotify_event event;
            std::memcpy(&event, events + at, sizeof(event));
            at += ssize_t(sizeof(event) + event.len);
            for (int slot = 0; slot < kSlots; ++slot)
            {
                if ((event.mask & IN_Q_OVERFLOW) != 0 || event.wd == m_Watch[slot])
                    m_Quiet[slot] = false;
                if ((event.mask & IN_Q_OVERFLOW) != 0)
                    m_Live[slot] = false; // a removal of its watch may be among the lost
                if ((event.mask & IN_IGNORED) != 0 && event.wd == m_Watch[slot])
                {
                    m_Watch[slot] = -1;
                    m_Live[slot] = false;
                }
            }
        }
    }
}

bool RegistryFileWatch::Begin(int slot, int fd, dev_t device, ino_t inode)
{
    if (slot < 0 || slot >= kSlots)
        return false;
    m_Quiet[slot] = false;
    if (!LocalFileSystem(fd) || !Ready())
        return false;
    Drain();
    // The watch added before is still on this file while its removal was not reported (a file
    // removed reports it before its inode can be another's); adding it again would give it back.
    if (m_Live[slot] && m_Watch[slot] != -1 && m_Device[slot] == device && m_Inode[slot] == inode)
    {
        m_Quiet[slot] = true;
        return true;
    }
    m_Live[slot] = false;
    // The open file itself, whatever its name leads to by now.
    char self[48];
    std::snprintf(self, sizeof(self), "/proc/self/fd/%d", fd);
    const int watch = inotify_add_watch(m_Fd, self, kChanges);
    const int old = m_Watch[slot];
    m_Watch[slot] = watch;
    if (old != -1 && old != watch)
    {
        bool shared = false;
        for (int other = 0; other < kSlots; ++other)
            shared |= m_Watch[other] == old;
        if (!shared)
            inotify_rm_watch(m_Fd, old);
    }
    if (watch == -1)
        return false;
    m_Device[slot] = device;
    m_Inode[slot] = inode;
    m_Quiet[slot] = true;
    m_Live[slot] = true;
    return true;
}

bool RegistryFileWatch::Unchanged(int slot, dev_t device, ino_t inode)
{
    if (slot < 0 || slot >= kSlots || !m_Quiet[slot] || m_Fd == -1 || m_Owner != getpid())
        return false;
    Drain();
    return m_Quiet[slot] && m_Watch[slot] != -1 && m_Device[slot] == device && m_Inode[slot] == inode;
}

void RegistryFileWatch::Drop(int slot)
{
    if (slot >= 0 && slot < kSlots)
        m_Quiet[slot] = false;
}

#pragma once
// Tells whether a store file may have changed since it was read, from the kernel's change
// notifications, so that a file changed too lately for its time stamps to tell is not read
// again to compare while nothing was written to it. The watch of a file starts before its read;
// any write, truncation, attribute change, move or removal reported after that, a lost
// notification, or a file system whose changes may come from elsewhere (anything but the local
// ones listed in the source) counts as a change. Writes through a shared writable mapping are
// not reported by the kernel; such a writer is seen by the time stamps as before. One watch
// serves the process (made anew in a forked child, which never reads its parent's
// notifications); it is used under the registry cache's lock.
#include <sys/types.h>

class RegistryFileWatch
{
public:
    static const int kSlots = 3; // one per root file

    ~RegistryFileWatch();
    // Before the open file is read for the slot: watches it from now on; false when its changes
    // cannot be told (then Unchanged says false).
    bool Begin(int slot, int fd, dev_t device, ino_t inode);
    // True when the slot's file is this one, watched by Begin before it was read, and nothing
    // was reported of it since.
    bool Unchanged(int slot, dev_t device, ino_t inode);
    // Forgets that the slot's file was watched (the next read watches it anew).
    void Drop(int slot);

private:
    bool Ready();
    void Drain();
    void Reset();

    int m_Fd = -1;
    pid_t m_Owner = 0;
    int m_Watch[kSlots] = {-1, -1, -1};
    bool m_Quiet[kSlots] = {false, false, false}; // watched since Begin, nothing reported yet
    // The slot's watch is on m_Device and m_Inode, and no notification was lost since it was
    // added: the next Begin of the same file keeps it instead of adding it again.
    bool m_Live[kSlots] = {false, false, false};
    dev_t m_Device[kSlots] = {};
    ino_t m_Inode[kSlots] = {};
};

/*
 * Turns code addresses into function names by reading the module's ELF file. FindFunctionSymbols
 * sorts the addresses that lie in the module, checks the ELF header, finds the lowest load address
 * and the symbol table, then scans the symbols once and notes a name offset for each match. Names
 * are read only after the scan and found is set last, so an early return leaves the pending
 * lookups not found. FindFunctionSymbol takes the same path with a single lookup.
 */
#include "Platform/DbgHelp/ElfSymbols.h"
#include <cerrno>
#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

namespace
{
// All or nothing: a short read continues where it stopped, an interrupted one is retried, and end
// of file (0 bytes) counts as failure. The explicit offset leaves the descriptor's file position
// alone.
bool ReadAt(int fd, uint64_t offset, void* out, size_t size)
{
    char* bytes = static_cast<char*>(out);
    while (size > 0)
    {
        const ssize_t got = pread(fd, bytes, size, off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        bytes += got;
        size -= size_t(got);
        offset += uint64_t(got);
    }
    return true;
}

struct FileCloser
{
    int fd;
    ~FileCloser()
    {
        if (fd >= 0)
            close(fd);
    }
};

const uint16_t kMaxHeaders = 4096;
// Symbols are read in chunks into static storage: the crash handler may run on a small signal
// stack (the managed runtime's), and one lookup runs at a time (the crash counter keeps a second
// crash out).
const uint64_t kChunk = 256;
Elf64_Sym s_SymbolChunk[kChunk]; // program and section headers beyond this mark a damaged file

// The address the module's first loadable segment asks for: symbol values are relative to it.
bool LowestLoadAddress(int fd, const Elf64_Ehdr& header, uint64_t& lowest)
{
    if (header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum > kMaxHeaders)
        return false;
    bool found = false;
    for (uint16_t i = 0; i < header.e_phnum; ++i)
    {
        Elf64_Phdr segment;
        if (!ReadAt(fd, header.e_phoff + uint64_t(i) * sizeof(segment), &segment, sizeof(segment)))
            return false;
        // A segment at address 0x401000 with file offset 0x1000 gives 0x400000.
        if (segment.p_type == PT_LOAD && (!found || segment.p_vaddr - segment.p_offset < lowest))
        {
            lowest = segment.p_vaddr - segment.p_offset; // the file's offset 0 is the module's base
            found = true;
        }
    }
    return found;
}

bool FindSymbolTable(int fd, const Elf64_Ehdr& header, Elf64_Shdr& symbols, Elf64_Shdr& strings)
{
    if (header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shnum > kMaxHeaders)
        return false;
    bool found = false;
    for (uint16_t i = 0; i < header.e_shnum; ++i)
    {
        Elf64_Shdr section;
        if (!ReadAt(fd, header.e_shoff + uint64_t(i) * sizeof(section), &section, sizeof(section)))
            return false;
        // The full table wins over the dynamic one (which holds only the exported names).
        if (section.sh_type == SHT_SYMTAB || (section.sh_type == SHT_DYNSYM && !found))
        {
            symbols = section;
            found = true;
        }
    }
    // sh_link is the index of the string table that holds this symbol table's names. The entry
    // size must match because the scan steps by sizeof(Elf64_Sym).
    if (!found || symbols.sh_entsize != sizeof(Elf64_Sym) || symbols.sh_link >= header.e_shnum)
        return false;
    return ReadAt(fd, header.e_shoff + uint64_t(symbols.sh_link) * sizeof(strings), &strings, sizeof(strings)) &&
           strings.sh_type == SHT_STRTAB;
}
}

void FindFunctionSymbols(const ModuleInfo& module, FunctionSymbolLookup* lookups, int count)
{
    // The lookups of this module, by ascending address.
    int order[kMaxSymbolLookups];
    int wanted = 0;
    for (int i = 0; i < count && wanted < kMaxSymbolLookups; ++i)
    {
        const FunctionSymbolLookup& lookup = lookups[i];
        // The address is compared with the base first, so the subtraction cannot wrap, and no base
        // + size sum can overflow. A zero nameSize is refused here because nameSize - 1 is
        // computed later.
        if (lookup.found || lookup.nameSize == 0 || lookup.address < module.base ||
            lookup.address - module.base >= module.size)
            continue;
        // Insertion sort on indices, so the caller's array keeps its own order.
        int at = wanted++;
        while (at > 0 && lookups[order[at - 1]].address > lookup.address)
        {
            order[at] = order[at - 1];
            --at;
        }
        order[at] = i;
    }
    if (wanted == 0)
        return;
    FileCloser file = {open(module.path, O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0)
        return;
    Elf64_Ehdr header;
    if (!ReadAt(file.fd, 0, &header, sizeof(header)) || header.e_ident[EI_MAG0] != ELFMAG0 ||
        header.e_ident[EI_MAG1] != ELFMAG1 || header.e_ident[EI_MAG2] != ELFMAG2 ||
        header.e_ident[EI_MAG3] != ELFMAG3 || header.e_ident[EI_CLASS] != ELFCLASS64)
        return;
    uint64_t lowest = 0;
    Elf64_Shdr symbols = {}, strings = {};
    if (!LowestLoadAddress(file.fd, header, lowest) || !FindSymbolTable(file.fd, header, symbols, strings))
        return;
    // Each lookup's address as the file's symbol values give it.
    uint64_t fileAddress[kMaxSymbolLookups];
    // With lowest at 0x400000, an address 0x1234 past the module's base becomes 0x401234. The same
    // shift applies to each, so the ascending order the binary search needs is kept.
    for (int i = 0; i < wanted; ++i)
        fileAddress[i] = uint64_t(lookups[order[i]].address - module.base) + lowest;
    uint64_t nameOffset[kMaxSymbolLookups];
    bool matched[kMaxSymbolLookups] = {};

    const uint64_t total = symbols.sh_size / sizeof(Elf64_Sym);
    Elf64_Sym* chunk = s_SymbolChunk;
    for (uint64_t first = 0; first < total; first += kChunk)
    {
        // The last chunk may be short: 600 symbols are read as 256, 256 and 88.
        const uint64_t n = total - first < kChunk ? total - first : kChunk;
        if (!ReadAt(file.fd, symbols.sh_offset + first * sizeof(Elf64_Sym), chunk, size_t(n) * sizeof(Elf64_Sym)))
            return;
        for (uint64_t k = 0; k < n; ++k)
        {
            const Elf64_Sym& symbol = chunk[k];
            if (ELF64_ST_TYPE(symbol.st_info) != STT_FUNC || symbol.st_shndx == SHN_UNDEF || symbol.st_size == 0)
                continue;
            // The first lookup at or above the symbol's start, then every one inside it.
            int low = 0, high = wanted;
            while (low < high)
            {
                const int middle = (low + high) / 2;
                if (fileAddress[middle] < symbol.st_value)
                    low = middle + 1;
                else
                    high = middle;
            }
            // For a symbol at 0x1000 of size 0x40 and addresses 0xff0, 0x1010 and 0x1050, the
            // search gives index 1; 0x1010 matches with displacement 0x10, and 0x1050 ends the
            // loop.
            for (int i = low; i < wanted && fileAddress[i] - symbol.st_value < symbol.st_size; ++i)
            {
                // The first symbol in table order that holds the address names it; later aliases
                // are ignored.
                if (matched[i])
                    continue;
                matched[i] = true;
                nameOffset[i] = symbol.st_name;
                lookups[order[i]].displacement = uintptr_t(fileAddress[i] - symbol.st_value);
            }
        }
    }
    for (int i = 0; i < wanted; ++i)
    {
        FunctionSymbolLookup& lookup = lookups[order[i]];
        // nameOffset is set only for matched entries, so matched must be tested first.
        if (!matched[i] || nameOffset[i] >= strings.sh_size)
            continue;
        const uint64_t available = strings.sh_size - nameOffset[i];
        // With nameSize 16, 5 bytes left in the string table give a length of 5, while 100 give
        // 15, which keeps room for the terminator.
        const size_t length = lookup.nameSize - 1 < available ? lookup.nameSize - 1 : size_t(available);
        if (!ReadAt(file.fd, strings.sh_offset + nameOffset[i], lookup.name, length))
            continue;
        size_t end = 0;
        while (end < length && lookup.name[end] != 0)
            ++end;
        lookup.name[end] = 0;
        // An empty name counts as not found.
        lookup.found = end > 0;
    }
}

bool FindFunctionSymbol(const ModuleInfo& module, uintptr_t address, char* name, size_t nameSize,
                        uintptr_t& displacement)
{
    FunctionSymbolLookup lookup = {address, name, nameSize, 0, false};
    FindFunctionSymbols(module, &lookup, 1);
    // On failure the caller's displacement stays unchanged.
    if (lookup.found)
        displacement = lookup.displacement;
    return lookup.found;
}

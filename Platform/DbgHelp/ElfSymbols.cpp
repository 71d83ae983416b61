#include "Platform/DbgHelp/ElfSymbols.h"
#include <cerrno>
#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

namespace
{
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

const uint16_t kMaxHeaders = 4096; // program and section headers beyond this mark a damaged file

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
    if (!found || symbols.sh_entsize != sizeof(Elf64_Sym) || symbols.sh_link >= header.e_shnum)
        return false;
    return ReadAt(fd, header.e_shoff + uint64_t(symbols.sh_link) * sizeof(strings), &strings, sizeof(strings)) &&
           strings.sh_type == SHT_STRTAB;
}
}

bool FindFunctionSymbol(const ModuleInfo& module, uintptr_t address, char* name, size_t nameSize,
                        uintptr_t& displacement)
{
    if (nameSize == 0 || address < module.base)
        return false;
    FileCloser file = {open(module.path, O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0)
        return false;
    Elf64_Ehdr header;
    if (!ReadAt(file.fd, 0, &header, sizeof(header)) || header.e_ident[EI_MAG0] != ELFMAG0 ||
        header.e_ident[EI_MAG1] != ELFMAG1 || header.e_ident[EI_MAG2] != ELFMAG2 ||
        header.e_ident[EI_MAG3] != ELFMAG3 || header.e_ident[EI_CLASS] != ELFCLASS64)
        return false;
    uint64_t lowest = 0;
    Elf64_Shdr symbols = {}, strings = {};
    if (!LowestLoadAddress(file.fd, header, lowest) || !FindSymbolTable(file.fd, header, symbols, strings))
        return false;
    const uint64_t wanted = uint64_t(address - module.base) + lowest;

    const uint64_t count = symbols.sh_size / sizeof(Elf64_Sym);
    Elf64_Sym chunk[128];
    bool found = false;
    Elf64_Sym best = {};
    for (uint64_t first = 0; first < count && !found; first += 128)
    {
        const uint64_t n = count - first < 128 ? count - first : 128;
        if (!ReadAt(file.fd, symbols.sh_offset + first * sizeof(Elf64_Sym), chunk, size_t(n) * sizeof(Elf64_Sym)))
            return false;
        for (uint64_t i = 0; i < n; ++i)
        {
            const Elf64_Sym& symbol = chunk[i];
            if (ELF64_ST_TYPE(symbol.st_info) != STT_FUNC || symbol.st_shndx == SHN_UNDEF)
                continue;
            if (wanted >= symbol.st_value && wanted - symbol.st_value < symbol.st_size)
            {
                best = symbol;
                found = true;
                break;
            }
        }
    }
    if (!found || best.st_name >= strings.sh_size)
        return false;
    uint64_t available = strings.sh_size - best.st_name;
    size_t length = nameSize - 1 < available ? nameSize - 1 : size_t(available);
    if (!ReadAt(file.fd, strings.sh_offset + best.st_name, name, length))
        return false;
    size_t end = 0;
    while (end < length && name[end] != 0)
        ++end;
    name[end] = 0;
    displacement = uintptr_t(wanted - best.st_value);
    return end > 0;
}

#include "Platform/Win32/RegistryStore.h"
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
const char kHeader[] = "VornaRegistry 1";
const char kHex[] = "0123456789ABCDEF";

// The bytes written as they are: '!'..'~' except '%'.
inline bool Plain(unsigned char c) { return c > ' ' && c <= '~' && c != '%'; }

// ':' then every byte outside '!'..'~', and '%', as %XX.
void AppendEscaped(EngineString& out, const char* text, size_t size)
{
    out += ':';
    size_t run = 0;
    for (size_t i = 0; i < size; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (Plain(c))
            continue;
        out.append(text + run, i - run);
        const char escape[3] = {'%', kHex[c >> 4], kHex[c & 15]};
        out.append(escape, 3);
        run = i + 1;
    }
    out.append(text + run, size - run);
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A field of a line: bytes between single spaces (never holding a space: they are escaped).
struct RegistryField
{
    const char* data;
    size_t size;
    bool Is(const char* text) const { return size == std::strlen(text) && std::memcmp(data, text, size) == 0; }
};

bool Unescape(const RegistryField& field, EngineString& out)
{
    if (field.size == 0 || field.data[0] != ':')
        return false;
    out.clear();
    const char* at = field.data + 1;
    const char* const end = field.data + field.size;
    while (at < end)
    {
        const char* percent = static_cast<const char*>(std::memchr(at, '%', size_t(end - at)));
        if (percent == nullptr)
        {
            out.append(at, size_t(end - at));
            break;
        }
        out.append(at, size_t(percent - at));
        const int high = percent + 1 < end ? HexDigit(percent[1]) : -1;
        const int low = percent + 2 < end ? HexDigit(percent[2]) : -1;
        if (high < 0 || low < 0)
            return false;
        out += char(high * 16 + low);
        at = percent + 3;
    }
    return true;
}

// Digits 0-9 and A-F: the only bytes of the hex field after its ':'.
bool HexDigits(const char* digits, size_t size)
{
    bool valid = true;
    for (size_t i = 0; i < size; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(digits[i]);
        valid &= unsigned(c - '0') <= 9u || unsigned(c - 'A') <= 5u;
    }
    return valid;
}

// The hex field: ':' then an even count of hex digits.
bool ValidHex(const RegistryField& field)
{
    return field.size != 0 && field.data[0] == ':' && (field.size - 1) % 2 == 0 && HexDigits(field.data + 1, field.size - 1);
}

// Splits on single spaces into at most kMaxFields fields; the count of fields, or
// kMaxFields + 1 when the line holds more (no line of a store does).
const size_t kMaxFields = 4;
size_t SplitFields(const char* line, size_t size, RegistryField* fields)
{
    size_t count = 0;
    const char* const end = line + size;
    for (;;)
    {
        const char* space = static_cast<const char*>(std::memchr(line, ' ', size_t(end - line)));
        if (count == kMaxFields)
            return kMaxFields + 1;
        fields[count++] = RegistryField{line, size_t((space != nullptr ? space : end) - line)};
        if (space == nullptr)
            return count;
        line = space + 1;
    }
}

// The value type: decimal digits, as strtoul reads them, of at most 0xFFFFFFFF and not negative.
bool ParseType(const RegistryField& field, unsigned long& type)
{
    if (field.size == 0 || field.data[0] == '-')
        return false;
    if (field.size <= 9)
    {
        unsigned long value = 0;
        size_t i = 0;
        while (i < field.size && field.data[i] >= '0' && field.data[i] <= '9')
            value = value * 10 + unsigned(field.data[i++] - '0');
        if (i == field.size)
        {
            type = value;
            return true;
        }
    }
    // Anything else (signs, leading white space, many digits) as strtoul takes it.
    const EngineString text(field.data, field.size);
    char* typeEnd = nullptr;
    type = std::strtoul(text.c_str(), &typeEnd, 10);
    return typeEnd != nullptr && *typeEnd == 0 && type <= 0xFFFFFFFFul;
}

void AppendDecimal(EngineString& out, uint32_t value)
{
    char digits[10];
    size_t at = sizeof(digits);
    do
    {
        digits[--at] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    out.append(digits + at, sizeof(digits) - at);
}

// Eight bytes at once with A-Z turned to a-z and every other byte (also 0x80 and above) kept,
// as folding byte by byte does.
inline uint64_t RegistryFoldedWord(uint64_t x)
{
    const uint64_t ones = 0x0101010101010101ull, high = 0x8080808080808080ull;
    const uint64_t low = x & ~high; // no byte carries into the next below
    const uint64_t atLeastA = low + ones * (0x80 - 'A'), aboveZ = low + ones * (0x7F - 'Z');
    return x | ((atLeastA & ~aboveZ & ~x & high) >> 2);
}

inline uint64_t LoadWord(const char* p)
{
    uint64_t word;
    std::memcpy(&word, p, 8);
    return word;
}

// The size (below 8) bytes at p in the low bytes of a word, the others 0; only those bytes are
// read.
inline uint64_t LoadPartialWord(const char* p, size_t size)
{
    if (size >= 4)
    {
        uint32_t low, high;
        std::memcpy(&low, p, 4);
        std::memcpy(&high, p + size - 4, 4);
        return uint64_t(low) | uint64_t(high) << (8 * (size - 4));
    }
    if (size == 0)
        return 0;
    const unsigned char* b = reinterpret_cast<const unsigned char*>(p);
    return uint64_t(b[0]) | uint64_t(b[size / 2]) << (8 * (size / 2)) | uint64_t(b[size - 1]) << (8 * (size - 1));
}


const uint64_t kHashFactor = 0x9E3779B97F4A7C15ull;

// The hash sees every byte with 0x20 set, which turns A-Z into a-z (and other bytes into
// others, which only the comparison of names then tells apart): names that are the same but
// for the case of A-Z hash alike. Each word costs one multiplication; the end mixes all bits.
inline uint64_t HashWord(uint64_t hash, uint64_t word) { return (hash ^ (word | 0x2020202020202020ull)) * kHashFactor; }

inline size_t HashEnd(uint64_t hash)
{
    hash ^= hash >> 32;
    hash *= 0xD6E8FEB86659FD93ull;
    return size_t(hash ^ (hash >> 32));
}

inline uint32_t RegistrySlotTag(size_t hash) { return uint32_t(uint64_t(hash) >> 32) ^ uint32_t(hash); }
inline uint32_t TagOf(const char* name, size_t size) { return RegistrySlotTag(RegistryNameHash::Of(name, size)); }

// TagOf a name in a parsed file's text, whose storage goes on past the name for at least a word.
inline __attribute__((always_inline)) uint32_t TagInText(const char* name, size_t size)
{
    uint64_t hash = (uint64_t(size) + 1) * kHashFactor;
    size_t at = 0;
    for (; at + 8 <= size; at += 8)
        hash = HashWord(hash, LoadWord(name + at));
    if (at < size)
        hash = HashWord(hash, LoadWord(name + at) & ((uint64_t(1) << (8 * (size - at))) - 1));
    return RegistrySlotTag(HashEnd(hash));
}

// The smallest power-of-two table, of at least 16 slots, that holds count entries at most half full.
size_t SlotsFor(size_t count)
{
    size_t slots = 16;
    while (slots < count * 2)
        slots *= 2;
    return slots;
}

#if defined(__SSE2__)
// Bits of the 16 bytes at p that are ' ' or below (line ends, field ends) or '%' (escapes).
inline __attribute__((always_inline)) uint64_t Specials16(const char* p)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(' ')), bytes);
    const __m128i percent = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('%'));
    return uint64_t(unsigned(_mm_movemask_epi8(_mm_or_si128(low, percent))));
}

// Bits of the 16 bytes at p that are 0-9 or A-F.
inline __attribute__((always_inline)) unsigned HexBits16(const char* p)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i zero = _mm_setzero_si128();
    const __m128i digit = _mm_cmpeq_epi8(_mm_subs_epu8(_mm_sub_epi8(bytes, _mm_set1_epi8('0')), _mm_set1_epi8(9)), zero);
    const __m128i letter = _mm_cmpeq_epi8(_mm_subs_epu8(_mm_sub_epi8(bytes, _mm_set1_epi8('A')), _mm_set1_epi8(5)), zero);
    return unsigned(_mm_movemask_epi8(_mm_or_si128(digit, letter)));
}

// HexDigits of bytes in a parsed file's text, whose storage goes on for a block past them.
inline __attribute__((always_inline)) bool HexDigitsInText(const char* digits, size_t size)
{
    for (; size >= 16; digits += 16, size -= 16)
        if (HexBits16(digits) != 0xFFFFu)
            return false;
    const unsigned wanted = (1u << size) - 1;
    return (HexBits16(digits) & wanted) == wanted;
}
#endif
}

RegistryFile::RegistryFile(const EngineString& text) : m_Bytes(MemLabelId(kMemStringId))
{
    char* bytes = Prepare(text.size());
    if (!text.empty())
        std::memcpy(bytes, text.data(), text.size());
    Fill(text.size());
}

char* RegistryFile::Prepare(size_t capacity)
{
    m_Values.clear();
    m_Slots.clear();
    m_Names.clear();
    m_NamesUnused = 0;
    m_Size = 0;
    const size_t needed = capacity + kPadding;
    if (!HasRoom(capacity))
    {
        // Growing storage would keep the old bytes, which are not wanted.
        m_Bytes.clear_dealloc();
        m_Start = 0;
        if (needed >= kHugePage)
        {
            // Room to start on a huge page: the spans the text covers whole are advised to the
            // kernel before they are first written (advice it may ignore).
            m_Bytes.resize_uninitialized(needed + kHugePage - kAlignment);
            const uintptr_t at = reinterpret_cast<uintptr_t>(m_Bytes.data());
            m_Start = size_t(((at + kHugePage - 1) & ~uintptr_t(kHugePage - 1)) - at);
            if (m_Bytes.data() != nullptr)
                madvise(m_Bytes.data() + m_Start, needed & ~(kHugePage - 1), MADV_HUGEPAGE);
        }
    }
    m_Bytes.resize_uninitialized(m_Start + needed);
    return m_Bytes.data() + m_Start;
}

char* RegistryFile::Reopen(size_t capacity)
{
    if (!HasRoom(capacity))
        return nullptr;
    m_Bytes.resize_uninitialized(m_Start + capacity + kPadding); // within the capacity: the bytes stay
    return m_Bytes.data() + m_Start;
}

void RegistryFile::Fill(size_t size)
{
    m_Size = size;
    std::memset(m_Bytes.data() + m_Start + size, 0, kPadding);
}

size_t RegistryNameHash::operator()(const EngineString& name) const { return Of(name.data(), name.size()); }

size_t RegistryNameHash::Of(const char* name, size_t size)
{
    uint64_t hash = (uint64_t(size) + 1) * kHashFactor;
    size_t at = 0;
    for (; at + 8 <= size; at += 8)
        hash = HashWord(hash, LoadWord(name + at));
    if (at < size)
        hash = HashWord(hash, LoadPartialWord(name + at, size - at));
    return HashEnd(hash);
}

bool RegistryNameEqual::operator()(const EngineString& a, const EngineString& b) const
{
    return RegistryStore::SameName(a, b);
}

bool RegistryStore::SameName(const EngineString& a, const EngineString& b)
{
    return a.size() == b.size() && SameName(a.data(), b.data(), a.size());
}

bool RegistryStore::SameName(const char* a, const char* b, size_t size)
{
    size_t at = 0;
    for (; at + 8 <= size; at += 8)
        if (RegistryFoldedWord(LoadWord(a + at)) != RegistryFoldedWord(LoadWord(b + at)))
            return false;
    return at == size ||
           RegistryFoldedWord(LoadPartialWord(a + at, size - at)) == RegistryFoldedWord(LoadPartialWord(b + at, size - at));
}

const char* RegistryKeyData::NameData(const RegistryValue& value) const
{
    const uint64_t at = value.nameAt & ~RegistryValue::kPlaces;
    if ((value.nameAt & RegistryValue::kInText) != 0)
        return m_File->data() + at;
    if ((value.nameAt & RegistryValue::kInNames) != 0)
        return m_File->m_Names.data() + at;
    return m_Own.data() + at;
}

EngineString RegistryKeyData::Name(const RegistryValue& value) const { return EngineString(NameData(value), value.nameSize); }

size_t RegistryKeyData::BytesSize(const RegistryValue& value) const
{
    return (value.bytesAt & RegistryValue::kInText) != 0 ? value.bytesSize / 2 : value.bytesSize;
}

void RegistryKeyData::CopyBytes(const RegistryValue& value, void* out) const
{
    char* const to = static_cast<char*>(out);
    if ((value.bytesAt & RegistryValue::kInText) == 0)
    {
        if (value.bytesSize != 0)
            std::memcpy(to, m_Own.data() + value.bytesAt, value.bytesSize);
        return;
    }
    // Hex digits, checked when the file was parsed.
    const char* const digits = m_File->data() + (value.bytesAt & ~RegistryValue::kPlaces);
    for (size_t i = 0; i < value.bytesSize / 2; ++i)
        to[i] = char(HexDigit(digits[2 * i]) * 16 + HexDigit(digits[2 * i + 1]));
}

EngineString RegistryKeyData::Bytes(const RegistryValue& value) const
{
    EngineString bytes(BytesSize(value), '\0');
    if (!bytes.empty())
        CopyBytes(value, &bytes[0]);
    return bytes;
}

void RegistryKeyData::AppendValueLines(EngineString& out) const
{
    for (const RegistryValue& value : Values())
    {
        out += "V ";
        AppendEscaped(out, NameData(value), value.nameSize);
        out += ' ';
        AppendDecimal(out, uint32_t(value.type));
        out += " :";
        if ((value.bytesAt & RegistryValue::kInText) != 0)
            out.append(m_File->data() + (value.bytesAt & ~RegistryValue::kPlaces), value.bytesSize);
        else
        {
            const size_t at = out.size();
            out.resize(at + 2 * value.bytesSize);
            const unsigned char* bytes = reinterpret_cast<const unsigned char*>(m_Own.data() + value.bytesAt);
            for (size_t i = 0; i < value.bytesSize; ++i)
            {
                out[at + 2 * i] = kHex[bytes[i] >> 4];
                out[at + 2 * i + 1] = kHex[bytes[i] & 15];
            }
        }
        out += '\n';
    }
}

size_t RegistryKeyData::FindIndex(const char* name, size_t size, uint32_t tag) const
{
    const uint64_t* const slots = m_Viewed ? m_File->m_Slots.data() + m_FirstSlot : m_Slots.data();
    const size_t slotCount = m_Viewed ? m_SlotCount : m_Slots.size();
    if (slotCount == 0)
        return EngineString::npos;
    const RegistryValue* const values = ValueData();
    const size_t mask = slotCount - 1;
    for (size_t slot = tag & mask;; slot = (slot + 1) & mask)
    {
        const uint64_t entry = slots[slot];
        if (entry == 0)
            return EngineString::npos;
        const size_t position = size_t(uint32_t(entry)) - 1;
        if (uint32_t(entry >> 32) == tag && values[position].nameSize == size &&
            RegistryStore::SameName(NameData(values[position]), name, size))
            return position;
    }
}

bool RegistryKeyData::BuildIndex(const RegistryValue* values, size_t count, uint64_t* slots, size_t slotCount) const
{
    const size_t mask = slotCount - 1;
    // The slots of a large table are fetched well before they are probed.
    const size_t ahead = slotCount >= 8192 ? 16 : 0;
    for (size_t i = 0; i < count; ++i)
    {
#if defined(__SSE2__)
        if (i + ahead < count)
            _mm_prefetch(reinterpret_cast<const char*>(slots + (values[i + ahead].tag & mask)), _MM_HINT_T0);
#endif
        const RegistryValue& value = values[i];
        size_t slot = value.tag & mask;
        for (uint64_t entry; (entry = slots[slot]) != 0; slot = (slot + 1) & mask)
        {
            const RegistryValue& other = values[size_t(uint32_t(entry)) - 1];
            if (uint32_t(entry >> 32) == value.tag && other.nameSize == value.nameSize &&
                RegistryStore::SameName(NameData(other), NameData(value), value.nameSize))
                return false;
        }
        slots[slot] = uint64_t(value.tag) << 32 | uint64_t(i + 1);
    }
    return true;
}

void RegistryKeyData::IndexValue(size_t position, uint32_t tag)
{
    // Kept at most half full, so probes stay short and always end at an empty slot. The tags
    // held place the entries again when the table grows.
    if ((position + 1) * 2 > m_Slots.size())
    {
        std::vector<uint64_t> old(m_Slots.empty() ? 16 : m_Slots.size() * 2, 0);
        old.swap(m_Slots);
        for (uint64_t entry : old)
            if (entry != 0)
                PlaceSlot(entry);
    }
    PlaceSlot(uint64_t(tag) << 32 | uint64_t(position + 1));
}

void RegistryKeyData::PlaceSlot(uint64_t entry)
{
    const size_t mask = m_Slots.size() - 1;
    size_t slot = size_t(entry >> 32) & mask;
    while (m_Slots[slot] != 0)
        slot = (slot + 1) & mask;
    m_Slots[slot] = entry;
}

void RegistryKeyData::Own()
{
    if (!m_Viewed)
        return;
    const uint64_t* const slots = m_File->m_Slots.data() + m_FirstSlot;
    m_Values.assign(ValueData(), ValueData() + m_ValueCount);
    m_Slots.assign(slots, slots + m_SlotCount);
    m_Viewed = false;
}

uint64_t RegistryKeyData::OwnBytes(const char* data, size_t size)
{
    const uint64_t at = m_Own.size();
    m_Own.append(data, size);
    return at;
}

void RegistryKeyData::Release(const RegistryValue& value)
{
    if ((value.nameAt & RegistryValue::kPlaces) == 0)
        m_OwnUnused += value.nameSize;
    if ((value.bytesAt & RegistryValue::kPlaces) == 0)
        m_OwnUnused += value.bytesSize;
}

const RegistryValue* RegistryKeyData::FindValue(const EngineString& name) const { return FindValue(name.data(), name.size()); }

const RegistryValue* RegistryKeyData::FindValue(const char* name, size_t size) const
{
    const size_t position = FindIndex(name, size, TagOf(name, size));
    return position != EngineString::npos ? ValueData() + position : nullptr;
}

void RegistryKeyData::SetValue(const EngineString& name, DWORD type, const EngineString& bytes)
{
    const size_t position = FindIndex(name.data(), name.size(), TagOf(name.data(), name.size()));
    if (position == EngineString::npos)
    {
        AddNewValue(name, type, bytes);
        return;
    }
    Own();
    RegistryValue& value = m_Values[position];
    if ((value.bytesAt & RegistryValue::kPlaces) == 0)
        m_OwnUnused += value.bytesSize;
    value.type = type;
    value.bytesAt = OwnBytes(bytes.data(), bytes.size());
    value.bytesSize = bytes.size();
    // Values replaced again and again leave their old bytes behind: once most of the own bytes
    // are unused, the used ones are gathered into new storage.
    if (m_OwnUnused > 4096 && m_OwnUnused * 2 > m_Own.size())
    {
        EngineString kept;
        kept.reserve(m_Own.size() - m_OwnUnused);
        for (RegistryValue& v : m_Values)
        {
            if ((v.nameAt & RegistryValue::kPlaces) == 0)
            {
                const uint64_t at = kept.size();
                kept.append(m_Own, size_t(v.nameAt), v.nameSize);
                v.nameAt = at;
            }
            if ((v.bytesAt & RegistryValue::kPlaces) == 0)
            {
                const uint64_t at = kept.size();
                kept.append(m_Own, size_t(v.bytesAt), v.bytesSize);
                v.bytesAt = at;
            }
        }
        m_Own.swap(kept);
        m_OwnUnused = 0;
    }
}

bool RegistryKeyData::AddNewValue(const EngineString& name, DWORD type, const EngineString& bytes)
{
    const uint32_t tag = TagOf(name.data(), name.size());
    if (FindIndex(name.data(), name.size(), tag) != EngineString::npos)
        return false;
    Own();
    RegistryValue value;
    value.nameAt = OwnBytes(name.data(), name.size());
    value.bytesAt = OwnBytes(bytes.data(), bytes.size());
    value.nameSize = name.size();
    value.bytesSize = bytes.size();
    value.type = type;
    value.tag = tag;
    m_Values.push_back(value);
    IndexValue(m_Values.size() - 1, tag);
    return true;
}

bool RegistryKeyData::RemoveValue(const EngineString& name)
{
    const size_t removed = FindIndex(name.data(), name.size(), TagOf(name.data(), name.size()));
    if (removed == EngineString::npos)
        return false;
    Own();
    Release(m_Values[removed]);
    m_Values.erase(m_Values.begin() + long(removed));
    m_Slots.assign(SlotsFor(m_Values.size()), 0);
    BuildIndex(m_Values.data(), m_Values.size(), m_Slots.data(), m_Slots.size()); // the names stay distinct
    return true;
}

void RegistryStore::Clear()
{
    m_Keys.clear();
    m_KeyIndex.clear();
    m_Subtrees.clear();
}

void RegistryStore::Index(size_t keyIndex)
{
    const EngineString& path = m_Keys[keyIndex].path;
    m_KeyIndex.emplace(path, keyIndex);
    for (size_t end = path.find('\\'); end != EngineString::npos; end = path.find('\\', end + 1))
        ++m_Subtrees[path.substr(0, end)];
    ++m_Subtrees[path];
}

bool RegistryStore::EndKey(RegistryFile& file, size_t keyIndex)
{
    RegistryKeyData& key = m_Keys[keyIndex];
    key.m_ValueCount = file.m_Values.size() - key.m_FirstValue;
    key.m_FirstSlot = file.m_Slots.size();
    key.m_SlotCount = SlotsFor(key.m_ValueCount);
    file.m_Slots.resize(key.m_FirstSlot + key.m_SlotCount);
    return key.BuildIndex(file.m_Values.data() + key.m_FirstValue, key.m_ValueCount, file.m_Slots.data() + key.m_FirstSlot,
                          key.m_SlotCount);
}

bool RegistryStore::Parse(const EngineString& text) { return Parse(std::make_shared<RegistryFile>(text)); }

namespace
{
// The value line at `at` of a file's text (begin to end): its record (a name with escapes is
// unescaped into names, through the scratch string name) and the start of the next line; null
// when the line is anything but a whole value line (another kind of line is then read field by
// field as Parse does). The line's value is not indexed here.
inline __attribute__((always_inline)) const char* ParseValueLine(const char* begin, const char* end, const char* at,
                                                                 RegistryValue& value, EngineString& name, EngineString& names)
{
#if defined(__SSE2__)
    // The common line, a value whose name holds no escape, in at most 64 bytes: one pass over
    // them finds its fields (storage past the text may be read, and is never used).
    static_assert(RegistryFile::kPadding >= 64, "a line is classified 64 bytes at a time");
    if (at[0] == 'V' && at[1] == ' ' && at[2] == ':')
    {
        // The four first are the spaces after "V", the name and the type, and the line's end;
        // the first is at[1]. Most lines end within 48 bytes.
        const uint64_t inText = size_t(end - at) < 64 ? (uint64_t(1) << size_t(end - at)) - 1 : ~uint64_t(0);
        uint64_t specials = (Specials16(at) | Specials16(at + 16) << 16 | Specials16(at + 32) << 32) & inText;
        uint64_t afterV = specials & (specials - 1);
        uint64_t afterName = afterV & (afterV - 1);
        uint64_t afterType = afterName & (afterName - 1);
        if (afterType == 0)
        {
            specials = (specials | Specials16(at + 48) << 48) & inText;
            afterV = specials & (specials - 1);
            afterName = afterV & (afterV - 1);
            afterType = afterName & (afterName - 1);
        }
        if (afterType != 0)
        {
            const size_t nameEnd = size_t(__builtin_ctzll(afterV));
            const size_t typeEnd = size_t(__builtin_ctzll(afterName));
            const size_t lineEnd = size_t(__builtin_ctzll(afterType));
            const size_t hexSize = lineEnd - typeEnd - 2;
            if (at[nameEnd] == ' ' && at[typeEnd] == ' ' && at[lineEnd] == '\n' && typeEnd - nameEnd - 2 < 9 &&
                lineEnd > typeEnd + 1 && at[typeEnd + 1] == ':' && hexSize % 2 == 0 && HexDigitsInText(at + typeEnd + 2, hexSize))
            {
                uint32_t type = unsigned(static_cast<unsigned char>(at[nameEnd + 1])) - '0';
                bool decimal = type <= 9;
                for (size_t i = nameEnd + 2; i < typeEnd; ++i)
                {
                    const unsigned digit = unsigned(static_cast<unsigned char>(at[i])) - '0';
                    decimal &= digit <= 9;
                    type = type * 10 + digit;
                }
                if (decimal)
                {
                    value.nameAt = RegistryValue::kInText | uint64_t(at + 3 - begin);
                    value.bytesAt = RegistryValue::kInText | uint64_t(at + typeEnd + 2 - begin);
                    value.nameSize = nameEnd - 3;
                    value.bytesSize = hexSize;
                    value.type = DWORD(type);
                    value.tag = TagInText(at + 3, nameEnd - 3);
                    return at + lineEnd + 1;
                }
            }
        }
    }
#endif
    // Every other value line, field by field.
    const char* newline = static_cast<const char*>(std::memchr(at, '\n', size_t(end - at)));
    if (newline == nullptr)
        return nullptr;
    RegistryField f[kMaxFields];
    unsigned long type = 0;
    if (SplitFields(at, size_t(newline - at), f) != 4 || !f[0].Is("V") || !ParseType(f[2], type) || !Unescape(f[1], name) ||
        !ValidHex(f[3]))
        return nullptr;
    // Without escapes the name is the field as it stands in the file.
    if (name.size() == f[1].size - 1)
        value.nameAt = RegistryValue::kInText | uint64_t(f[1].data + 1 - begin);
    else
    {
        value.nameAt = RegistryValue::kInNames | uint64_t(names.size());
        names += name;
    }
    value.bytesAt = RegistryValue::kInText | uint64_t(f[3].data + 1 - begin);
    value.nameSize = name.size();
    value.bytesSize = f[3].size - 1;
    value.type = DWORD(type);
    value.tag = TagOf(name.data(), name.size());
    return newline + 1;
}

// The header line, or nothing in an empty text; where the lines after it start, null when the
// text does not start so.
inline const char* AfterHeader(const char* begin, const char* end)
{
    if (begin == end)
        return begin;
    const size_t headerSize = sizeof(kHeader) - 1;
    if (size_t(end - begin) <= headerSize || std::memcmp(begin, kHeader, headerSize) != 0 || begin[headerSize] != '\n')
        return nullptr;
    return begin + headerSize + 1;
}

inline uint64_t Offset(uint64_t at) { return at & ~RegistryValue::kPlaces; }

// The length of the common start of a and b (size bytes each).
size_t CommonPrefix(const char* a, const char* b, size_t size)
{
    size_t at = 0;
#if defined(__SSE2__)
    for (; at + 16 <= size; at += 16)
    {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + at));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at));
        const unsigned same = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)));
        if (same != 0xFFFFu)
            return at + size_t(__builtin_ctz(~same));
    }
#endif
    while (at < size && a[at] == b[at])
        ++at;
    return at;
}

// The length of the common end of a and b (the size bytes before each).
size_t CommonSuffix(const char* aEnd, const char* bEnd, size_t size)
{
    size_t at = 0;
#if defined(__SSE2__)
    for (; at + 16 <= size; at += 16)
    {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(aEnd - at - 16));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bEnd - at - 16));
        const unsigned same = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)));
        if (same != 0xFFFFu)
            return at + size_t(__builtin_clz(~same << 16));
    }
#endif
    while (at < size && aEnd[-1 - long(at)] == bEnd[-1 - long(at)])
        ++at;
    return at;
}
}

bool RegistryStore::Parse(const std::shared_ptr<RegistryFile>& parsed)
{
    Clear();
    RegistryFile& file = *parsed;
    const RegistryText shared = parsed;
    file.m_Values.clear();
    file.m_Slots.clear();
    file.m_Names.clear();
    file.m_NamesUnused = 0;
    std::vector<RegistryValue>& values = file.m_Values;
    const char* const begin = file.data();
    const char* const end = begin + file.size();
    const char* at = AfterHeader(begin, end);
    if (at == nullptr)
        return false;
    const size_t none = size_t(-1);
    size_t current = none;
    RegistryField f[kMaxFields];
    EngineString name;
    while (at < end)
    {
        if (current != none)
        {
            values.emplace_back();
            if (const char* next = ParseValueLine(begin, end, at, values.back(), name, file.m_Names))
            {
                at = next;
                continue;
            }
            values.pop_back();
        }
        // A key line, or a damaged file.
        const char* newline = static_cast<const char*>(std::memchr(at, '\n', size_t(end - at)));
        if (newline == nullptr)
            break; // every line ends in '\n'; a cut last line means a damaged file
        if (SplitFields(at, size_t(newline - at), f) != 2 || !f[0].Is("K") || !Unescape(f[1], name) || FindKey(name) != nullptr)
            break; // at stays on the damaged line
        if (current != none && !EndKey(file, current))
            break; // two values of the key before have the same name
        m_Keys.push_back(RegistryKeyData(name, shared, values.size()));
        current = m_Keys.size() - 1;
        Index(current);
        at = newline + 1;
    }
    // Any line that is not a store's, a cut last line, or two values of a key with one name.
    if (at != end || (current != none && !EndKey(file, current)))
    {
        Clear();
        return false;
    }
    return true;
}

bool RegistryStore::ViewsAlone(const std::shared_ptr<RegistryFile>& file) const
{
    if (m_Keys.empty() || file == nullptr || size_t(file.use_count()) != 1 + m_Keys.size())
        return false;
    std::atomic_thread_fence(std::memory_order_acquire); // after whatever those who let it go did
    for (const RegistryKeyData& key : m_Keys)
        if (!key.m_Viewed || key.m_File != file)
            return false;
    return true;
}

bool RegistryStore::Reparse(const std::shared_ptr<RegistryFile>& parsed, const std::shared_ptr<RegistryFile>& freshFile,
                            size_t sameStart)
{
    // Only a store as parsed from this file, and when nothing else views the file (the caller
    // holds it once, each key once).
    if (parsed == freshFile || !ViewsAlone(parsed))
        return false;
    RegistryFile& file = *parsed;
    RegistryFile& fresh = *freshFile;
    if (!ReparseValues(file, file.data(), 0, file.size(), fresh.data(), fresh.size(), sameStart))
        return false;
    // The records go with the new text; the old file keeps the old text (and empty arrays).
    fresh.m_Values.swap(file.m_Values);
    fresh.m_Slots.swap(file.m_Slots);
    fresh.m_Names.swap(file.m_Names);
    fresh.m_NamesUnused = file.m_NamesUnused;
    file.m_Values.clear();
    file.m_Slots.clear();
    file.m_Names.clear();
    file.m_NamesUnused = 0;
    const RegistryText viewed = freshFile;
    for (RegistryKeyData& key : m_Keys)
        key.m_File = viewed;
    return true;
}

bool RegistryStore::ReparseInPlace(const std::shared_ptr<RegistryFile>& parsed, const RegistryFile& before, size_t from,
                                   size_t sameStart)
{
    if (sameStart < from || !ViewsAlone(parsed))
        return false;
    RegistryFile& file = *parsed;
    return ReparseValues(file, before.data(), from, from + before.size(), file.data(), file.size(), sameStart);
}

bool RegistryStore::ReparseValues(RegistryFile& file, const char* oldTail, size_t oldFrom, size_t oldSize,
                                  const char* newText, size_t newSize, size_t sameStart)
{
    // The old text is read only from oldFrom on: old(at) is its byte at offset at.
    const auto old = [oldTail, oldFrom](size_t at) { return oldTail + (at - oldFrom); };
    const size_t shorter = oldSize < newSize ? oldSize : newSize;
    const size_t known = sameStart < shorter ? sameStart : shorter;
    if (known < oldFrom)
        return false;
    const size_t prefix = known + CommonPrefix(old(known), newText + known, shorter - known);
    const size_t suffix = CommonSuffix(old(oldSize), newText + newSize, shorter - prefix);
    // The changed bytes widened to whole lines: from the start of the line of the first to the
    // end of the line of the last (found in the common end, which holds the same lines).
    size_t start = prefix;
    while (start > 0 && newText[start - 1] != '\n')
        --start;
    if (start == 0 || start < oldFrom)
        return false; // the header line, or before the old text at hand
    const char* lineEnd = static_cast<const char*>(std::memchr(newText + newSize - suffix, '\n', suffix));
    const size_t newEnd = lineEnd != nullptr ? size_t(lineEnd - newText) + 1 : newSize;
    const size_t oldEnd = newEnd - newSize + oldSize;
    // The old values on those lines: all of one key, and its only lines there.
    std::vector<RegistryValue>& values = file.m_Values;
    const auto bytesAt = [](const RegistryValue& value, size_t at) { return Offset(value.bytesAt) < at; };
    const size_t first = size_t(std::lower_bound(values.begin(), values.end(), start, bytesAt) - values.begin());
    const size_t last = size_t(std::lower_bound(values.begin() + long(first), values.end(), oldEnd, bytesAt) - values.begin());
    size_t lines = 0;
    for (const char* at = old(start); (at = static_cast<const char*>(std::memchr(at, '\n', size_t(old(oldEnd) - at)))) != nullptr; ++at)
        ++lines;
    if (lines != last - first || (first == last && (newEnd != start || oldEnd != start)))
        return false;
    size_t keyIndex = 0;
    while (keyIndex + 1 < m_Keys.size() && m_Keys[keyIndex + 1].m_FirstValue <= first)
        ++keyIndex;
    const RegistryKeyData& owner = m_Keys[keyIndex];
    if (first != last && last > owner.m_FirstValue + owner.m_ValueCount)
        return false;
    // The new lines: as many values, each of the name before (so the index stays as it is).
    std::vector<RegistryValue> changed;
    changed.reserve(last - first);
    EngineString name, names;
    const char* const newBegin = newText;
    const char* const newStop = newText + newEnd;
    const char* at = newText + start;
    for (size_t i = first; i < last; ++i)
    {
        RegistryValue value;
        at = at < newStop ? ParseValueLine(newBegin, newStop, at, value, name, names) : nullptr;
        const RegistryValue& was = values[i];
        if (at == nullptr || value.tag != was.tag || value.nameSize != was.nameSize)
            return false;
        // The old name: in the old text on its line (past start), or among the unescaped names.
        const bool inNames = (was.nameAt & RegistryValue::kInNames) != 0;
        if (!inNames && Offset(was.nameAt) < start)
            return false;
        const char* const wasName = inNames ? file.m_Names.data() + Offset(was.nameAt) : old(size_t(Offset(was.nameAt)));
        const char* const newName = (value.nameAt & RegistryValue::kInNames) != 0 ? names.data() + Offset(value.nameAt)
                                                                                  : newText + Offset(value.nameAt);
        if (!SameName(wasName, newName, value.nameSize))
            return false;
        changed.push_back(value);
    }
    if (at != newStop)
        return false;
    // Escaped names left behind are dropped by a full parse once they are most of the names.
    size_t unused = file.m_NamesUnused;
    for (size_t i = first; i < last; ++i)
        if ((values[i].nameAt & RegistryValue::kInNames) != 0)
            unused += values[i].nameSize;
    if (unused > 4096 && unused * 2 > file.m_Names.size() + names.size())
        return false;

    // The change: the new lines' values, every value after them moved with its line (offsets
    // wrap for a shorter text, and land on the same lines in the new one).
    const uint64_t moved = uint64_t(newSize) - uint64_t(oldSize);
    for (size_t i = first; i < last; ++i)
    {
        RegistryValue& value = values[i];
        value = changed[i - first];
        if ((value.nameAt & RegistryValue::kInNames) != 0)
            value.nameAt = RegistryValue::kInNames | (Offset(value.nameAt) + file.m_Names.size());
    }
    if (moved != 0)
        for (size_t i = last; i < values.size(); ++i)
        {
            RegistryValue& value = values[i];
            value.bytesAt = RegistryValue::kInText | ((Offset(value.bytesAt) + moved) & ~RegistryValue::kPlaces);
            if ((value.nameAt & RegistryValue::kInText) != 0)
                value.nameAt = RegistryValue::kInText | ((Offset(value.nameAt) + moved) & ~RegistryValue::kPlaces);
        }
    file.m_Names += names;
    file.m_NamesUnused = unused;
    return true;
}

EngineString RegistryStore::Serialize() const
{
    size_t size = sizeof(kHeader);
    for (const RegistryKeyData& key : m_Keys)
    {
        size += 4 + key.path.size();
        for (const RegistryValue& value : key.Values())
            size += value.nameSize + 2 * key.BytesSize(value) + 16;
    }
    EngineString out;
    out.reserve(size);
    out += kHeader;
    out += '\n';
    for (const RegistryKeyData& key : m_Keys)
    {
        out += "K ";
        AppendEscaped(out, key.path.data(), key.path.size());
        out += '\n';
        key.AppendValueLines(out);
    }
    return out;
}

RegistryKeyData* RegistryStore::FindKey(const EngineString& path)
{
    const auto it = m_KeyIndex.find(path);
    return it != m_KeyIndex.end() ? &m_Keys[it->second] : nullptr;
}

const RegistryKeyData* RegistryStore::FindKey(const EngineString& path) const
{
    const auto it = m_KeyIndex.find(path);
    return it != m_KeyIndex.end() ? &m_Keys[it->second] : nullptr;
}

bool RegistryStore::KeyExists(const EngineString& path) const
{
    return path.empty() || m_Subtrees.count(path) != 0;
}

RegistryKeyData& RegistryStore::AddKey(const EngineString& path)
{
    if (RegistryKeyData* key = FindKey(path))
        return *key;
    m_Keys.emplace_back(path);
    Index(m_Keys.size() - 1);
    return m_Keys.back();
}

bool RegistryStore::RemoveKeyTree(const EngineString& path)
{
    if (!KeyExists(path))
        return false;
    std::vector<RegistryKeyData> kept;
    kept.reserve(m_Keys.size());
    for (RegistryKeyData& key : m_Keys)
    {
        const bool below = key.path.size() > path.size() && key.path[path.size()] == '\\' &&
                           SameName(key.path.substr(0, path.size()), path);
        if (!SameName(key.path, path) && !below)
            kept.push_back(std::move(key));
    }
    Clear();
    m_Keys = std::move(kept);
    for (size_t i = 0; i < m_Keys.size(); ++i)
        Index(i);
    return true;
}

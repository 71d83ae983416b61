/*
 * Walks a managed image from the outside in, proving a range before reading inside it.
 * CheckAssemblyImage fills a PEImage from the headers, maps the CLI header and the metadata
 * through its sections, collects the heaps in Metadata, then has CheckTables work out the column
 * widths and CheckRows walk the rows. The order matters: Map finds nothing until the section list
 * is filled, and the row walk needs the complete set of row counts, because index widths depend on
 * them. A step returns null to go on or a static reason, and the first reason ends the check.
 */
#include "Runtime/Mono/AssemblyImageCheck.h"
#include <cstdint>
#include <cstring>

// Sections: reading bounded little-endian numbers; the PE and CLI headers; the metadata root
// and its streams; the table schema of the metadata tables; the row walk.

namespace
{
// A bounded view of bytes; every read outside it fails instead of reading.
struct Bytes
{
    const unsigned char* data;
    size_t size;

    // Comparing count with size - offset, after offset <= size is known, avoids the sum offset +
    // count, which could wrap around and pass.
    bool Has(size_t offset, size_t count) const { return offset <= size && count <= size - offset; }
    // Neither reader checks bounds: the caller must have proved the 2 or 4 bytes with Has, Map or
    // an end test. Building the number from bytes also works at unaligned offsets.
    uint32_t U16(size_t offset) const { return uint32_t(data[offset]) | uint32_t(data[offset + 1]) << 8; }
    uint32_t U32(size_t offset) const { return U16(offset) | U16(offset + 2) << 16; }
};

struct Section
{
    // The virtual pair places the section in the loaded image, the raw pair in the file.
    uint32_t virtualAddress, virtualSize, rawOffset, rawSize;
};

// Size of the fixed array in PEImage; ReadPEHeaders rejects a larger count before it writes an
// entry.
const int kMaxSections = 96;

struct PEImage
{
    Bytes file;
    Section sections[kMaxSections];
    // Entries of sections at or past this count are uninitialised, so loops must stop here.
    int sectionCount = 0;

    // The file offset of an RVA whose count bytes lie inside one section's raw data.
    bool Map(uint32_t rva, uint32_t count, size_t* offset) const
    {
        for (int i = 0; i < sectionCount; ++i)
        {
            const Section& s = sections[i];
            // Bytes past the smaller of the two sizes are either not in the file or not part of
            // the section. A virtual size of 0 counts as not given, and the raw size is used. With
            // virtualAddress 0x2000 and rawOffset 0x200, an RVA of 0x2050 maps to file offset
            // 0x250.
            const uint32_t extent = s.rawSize < s.virtualSize || s.virtualSize == 0 ? s.rawSize : s.virtualSize;
            if (rva >= s.virtualAddress && rva - s.virtualAddress <= extent && count <= extent - (rva - s.virtualAddress))
            {
                *offset = size_t(s.rawOffset) + (rva - s.virtualAddress);
                return file.Has(*offset, count);
            }
        }
        return false;
    }
};

const char* ReadPEHeaders(PEImage& pe, uint32_t* cliRva, uint32_t* cliSize)
{
    const Bytes& f = pe.file;
    // The DOS header takes 64 bytes, and its last four hold the offset of the PE signature.
    if (!f.Has(0, 64) || f.data[0] != 'M' || f.data[1] != 'Z')
        return "no DOS header";
    const uint32_t peOffset = f.U32(60);
    // 24 bytes are the 4-byte signature and the 20-byte COFF header, so the two fields read next
    // are covered.
    if (!f.Has(peOffset, 24) || std::memcmp(f.data + peOffset, "PE\0\0", 4) != 0)
        return "no PE signature";
    const uint32_t sectionCount = f.U16(peOffset + 6);
    const uint32_t optionalSize = f.U16(peOffset + 20);
    const size_t optional = size_t(peOffset) + 24;
    // Besides bounding the section array, this proves the whole optional header lies in the file;
    // the 2-byte minimum lets its magic be read.
    if (sectionCount == 0 || sectionCount > uint32_t(kMaxSections) || !f.Has(optional, optionalSize) ||
        optionalSize < 2)
        return "bad COFF header";
    const uint32_t magic = f.U16(optional);
    // The data directories start at 96 in a PE32 header and at 112 in PE32+. Zero marks another
    // magic and is refused below.
    const size_t directories = magic == 0x10B ? 96 : magic == 0x20B ? 112 : 0;
    // The CLI header is directory 14, so 15 entries of 8 bytes must fit in the header and the
    // directory count, stored just before them, must be at least 15.
    if (directories == 0 || optionalSize < directories + 15 * 8 || f.U32(optional + directories - 4) < 15)
        return "bad optional header";
    *cliRva = f.U32(optional + directories + 14 * 8);
    *cliSize = f.U32(optional + directories + 14 * 8 + 4);
    // The section table follows the optional header at its declared size, not at the size its
    // magic would suggest.
    const size_t table = optional + optionalSize;
    if (!f.Has(table, size_t(sectionCount) * 40))
        return "section table outside the file";
    for (uint32_t i = 0; i < sectionCount; ++i)
    {
        const size_t at = table + i * 40;
        Section& s = pe.sections[i];
        s.virtualSize = f.U32(at + 8);
        s.virtualAddress = f.U32(at + 12);
        s.rawSize = f.U32(at + 16);
        s.rawOffset = f.U32(at + 20);
        // Checked here once, although Map tests the final range again.
        if (!f.Has(s.rawOffset, s.rawSize))
            return "section outside the file";
    }
    // Set after the loop, so a failure part way leaves Map with no sections to search.
    pe.sectionCount = int(sectionCount);
    return nullptr;
}

// ---- metadata root and streams

struct Heap
{
    size_t offset = 0; // file offset
    uint32_t size = 0;
    bool present = false;
};

struct Metadata
{
    Heap tables, strings, userStrings, guids, blobs;
};

const char* ReadStreams(const PEImage& pe, size_t root, uint32_t rootSize, Metadata& md)
{
    const Bytes& f = pe.file;
    // 20 bytes are the 16 fixed ones up to the version text plus the 4 that hold flags and stream
    // count. The caller has already mapped rootSize bytes from root.
    if (rootSize < 20 || f.U32(root) != 0x424A5342u)
        return "no metadata signature";
    const uint32_t versionLength = f.U32(root + 12);
    // The limit of 255 keeps the sum from overflowing, and the multiple of 4 keeps the stream
    // headers aligned to the root. A length of 12 puts flags at root + 28, the count at root + 30
    // and the first stream header at root + 32.
    if (versionLength > 255 || versionLength % 4 != 0 || 16 + versionLength + 4 > rootSize)
        return "bad metadata version";
    size_t at = root + 16 + versionLength;
    const uint32_t streamCount = f.U16(at + 2);
    at += 4;
    const size_t end = root + rootSize;
    for (uint32_t i = 0; i < streamCount; ++i)
    {
        if (at + 8 > end)
            return "stream headers outside the metadata";
        const uint32_t offset = f.U32(at), size = f.U32(at + 4);
        at += 8;
        size_t nameLength = 0;
        // Stops at the terminator, the end of the metadata or 32 characters. A name that passes
        // the next test has at most 31 characters and a terminator inside the metadata, which
        // strcmp below relies on.
        while (at + nameLength < end && nameLength < 32 && f.data[at + nameLength] != 0)
            ++nameLength;
        if (at + nameLength >= end || nameLength >= 32)
            return "bad stream name";
        const char* name = reinterpret_cast<const char*>(f.data + at);
        // Name and terminator are padded to a multiple of 4: "#~" takes 4 bytes, "#Strings" takes
        // 12.
        at += (nameLength + 4) & ~size_t(3);
        // Stream offsets count from the metadata root, and the subtraction form cannot overflow.
        if (offset > rootSize || size > rootSize - offset)
            return "stream outside the metadata";
        Heap* heap = nullptr;
        if (std::strcmp(name, "#~") == 0 || std::strcmp(name, "#-") == 0)
            heap = &md.tables;
        else if (std::strcmp(name, "#Strings") == 0)
            heap = &md.strings;
        else if (std::strcmp(name, "#US") == 0)
            heap = &md.userStrings;
        else if (std::strcmp(name, "#GUID") == 0)
            heap = &md.guids;
        else if (std::strcmp(name, "#Blob") == 0)
            heap = &md.blobs;
        // A stream with another name is skipped, but its range has been checked.
        if (heap == nullptr)
            continue;
        // A second stream would replace a range, leaving it unclear which one the indexes mean.
        // The two table stream names share one heap, so an image with both is refused too.
        if (heap->present)
            return "stream given twice";
        heap->offset = root + offset;
        heap->size = size;
        heap->present = true;
    }
    if (!md.tables.present)
        return "no table stream";
    // Every string index finds its terminator inside the heap.
    if (md.strings.present && md.strings.size > 0 && f.data[md.strings.offset + md.strings.size - 1] != 0)
        return "string heap not terminated";
    return nullptr;
}

// ---- the table schema

enum Column : unsigned char
{
    kU16, kU32, kString, kGuid, kBlob,
    // Table indexes (the table number follows in the schema) and the list form, which may
    // point one past the last row.
    kTable, kList,
    // Coded indexes.
    kTypeDefOrRef, kHasConstant, kHasCustomAttribute, kHasFieldMarshal, kHasDeclSecurity, kMemberRefParent,
    kHasSemantics, kMethodDefOrRef, kMemberForwarded, kImplementation, kCustomAttributeType, kResolutionScope,
    kTypeOrMethodDef,
    // Its value is 20, the same as table number 0x14, so a walk over the schema must skip the
    // number after kTable or kList instead of testing it as a column.
    kEnd
};

// One more than the highest table number described in kSchema, 0x2C.
const int kTableCount = 0x2D;
const unsigned char kNone = 0xFF; // an unused tag

struct CodedKind
{
    // The low tagBits of a coded index choose an entry of tables; the remaining bits are the row.
    // Tags from tagCount up are invalid.
    int tagBits;
    int tagCount;
    unsigned char tables[22];
};

// Same order as the coded columns in Column, since an entry is found by subtracting kTypeDefOrRef.
// A kind added to one list must be added at the same place in the other.
const CodedKind kCoded[] = {
    {2, 3, {0x02, 0x01, 0x1B}},
    {2, 3, {0x04, 0x08, 0x17}},
    {5, 22, {0x06, 0x04, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x00, 0x0E, 0x17, 0x14, 0x11, 0x1A, 0x1B, 0x20, 0x23, 0x26,
             0x27, 0x28, 0x2A, 0x2C, 0x2B}},
    {1, 2, {0x04, 0x08}},
    {2, 3, {0x02, 0x06, 0x20}},
    {3, 5, {0x02, 0x01, 0x1A, 0x06, 0x1B}},
    {1, 2, {0x14, 0x17}},
    {1, 2, {0x06, 0x0A}},
    {1, 2, {0x04, 0x06}},
    {2, 3, {0x26, 0x23, 0x27}},
    {3, 5, {kNone, kNone, 0x06, 0x0A, kNone}},
    {2, 4, {0x00, 0x1A, 0x23, 0x01}},
    {1, 2, {0x02, 0x06}},
};

// Columns of every table in table order, each table's list ended by kEnd; a table or list
// column is followed by its table number.
const unsigned char kSchema[] = {
    kU16, kString, kGuid, kGuid, kGuid, kEnd, // Module
    kResolutionScope, kString, kString, kEnd, // TypeRef
    kU32, kString, kString, kTypeDefOrRef, kList, 0x04, kList, 0x06, kEnd, // TypeDef
    kTable, 0x04, kEnd, // FieldPtr
    kU16, kString, kBlob, kEnd, // Field
    kTable, 0x06, kEnd, // MethodPtr
    kU32, kU16, kU16, kString, kBlob, kList, 0x08, kEnd, // MethodDef
    kTable, 0x08, kEnd, // ParamPtr
    kU16, kU16, kString, kEnd, // Param
    kTable, 0x02, kTypeDefOrRef, kEnd, // InterfaceImpl
    kMemberRefParent, kString, kBlob, kEnd, // MemberRef
    kU16, kHasConstant, kBlob, kEnd, // Constant
    kHasCustomAttribute, kCustomAttributeType, kBlob, kEnd, // CustomAttribute
    kHasFieldMarshal, kBlob, kEnd, // FieldMarshal
    kU16, kHasDeclSecurity, kBlob, kEnd, // DeclSecurity
    kU16, kU32, kTable, 0x02, kEnd, // ClassLayout
    kU32, kTable, 0x04, kEnd, // FieldLayout
    kBlob, kEnd, // StandAloneSig
    kTable, 0x02, kList, 0x14, kEnd, // EventMap
    kTable, 0x14, kEnd, // EventPtr
    kU16, kString, kTypeDefOrRef, kEnd, // Event
    kTable, 0x02, kList, 0x17, kEnd, // PropertyMap
    kTable, 0x17, kEnd, // PropertyPtr
    kU16, kString, kBlob, kEnd, // Property
    kU16, kTable, 0x06, kHasSemantics, kEnd, // MethodSemantics
    kTable, 0x02, kMethodDefOrRef, kMethodDefOrRef, kEnd, // MethodImpl
    kString, kEnd, // ModuleRef
    kBlob, kEnd, // TypeSpec
    kU16, kMemberForwarded, kString, kTable, 0x1A, kEnd, // ImplMap
    kU32, kTable, 0x04, kEnd, // FieldRVA
    kU32, kU32, kEnd, // EncLog
    kU32, kEnd, // EncMap
    kU32, kU16, kU16, kU16, kU16, kU32, kBlob, kString, kString, kEnd, // Assembly
    kU32, kEnd, // AssemblyProcessor
    kU32, kU32, kU32, kEnd, // AssemblyOS
    kU16, kU16, kU16, kU16, kU32, kBlob, kString, kString, kBlob, kEnd, // AssemblyRef
    kU32, kTable, 0x23, kEnd, // AssemblyRefProcessor
    kU32, kU32, kU32, kTable, 0x23, kEnd, // AssemblyRefOS
    kU32, kString, kBlob, kEnd, // File
    kU32, kU32, kString, kString, kImplementation, kEnd, // ExportedType
    kU32, kU32, kString, kImplementation, kEnd, // ManifestResource
    kTable, 0x02, kTable, 0x02, kEnd, // NestedClass
    kU16, kU16, kTypeOrMethodDef, kString, kEnd, // GenericParam
    kMethodDefOrRef, kBlob, kEnd, // MethodSpec
    kTable, 0x2A, kTypeDefOrRef, kEnd, // GenericParamConstraint
};

// Where each table's columns begin in kSchema.
struct SchemaIndex
{
    const unsigned char* columns[kTableCount];
    SchemaIndex()
    {
        const unsigned char* p = kSchema;
        for (int table = 0; table < kTableCount; ++table)
        {
            columns[table] = p;
            // Steps over a table number together with its column. In EventMap the list is followed
            // by 0x14, which equals kEnd; a step of 1 would end the table there and shift the
            // tables after it.
            while (*p != kEnd)
                p += (*p == kTable || *p == kList) ? 2 : 1;
            ++p;
        }
    }
};

const SchemaIndex& Schema()
{
    static const SchemaIndex index;
    return index;
}

// ---- the row walk

struct Tables
{
    // Stays 0 for an absent table, so a nonzero row index into it fails.
    uint32_t rows[kTableCount] = {};
    int stringSize = 2, guidSize = 2, blobSize = 2;

    // Up to 65535 rows fit 2-byte indexes; at 65536 the column grows to 4 bytes.
    int TableIndexSize(int table) const { return rows[table] < 0x10000u ? 2 : 4; }
    int CodedSize(const CodedKind& kind) const
    {
        uint32_t most = 0;
        for (int i = 0; i < kind.tagCount; ++i)
            if (kind.tables[i] != kNone && rows[kind.tables[i]] > most)
                most = rows[kind.tables[i]];
        // The tag uses up some of the 16 bits, and the largest table the kind can name decides.
        // With 2 tag bits the limit is 16384: 16383 rows still give 2 bytes, 16384 give 4.
        return most < (1u << (16 - kind.tagBits)) ? 2 : 4;
    }
};

// The blob at index: its compressed length and the bytes it names lie inside the heap.
bool IsBlobInside(const Bytes& f, const Heap& blobs, uint32_t index)
{
    // Index 0 is the empty blob and is accepted even when the image has no blob heap.
    if (index == 0)
        return true;
    if (!blobs.present || index >= blobs.size)
        return false;
    const unsigned char* p = f.data + blobs.offset + index;
    // At least 1 here, so the first byte can be read; the longer forms test for their further
    // bytes.
    const uint32_t left = blobs.size - index;
    uint32_t header, length;
    // The leading bits of the first byte give the length of the prefix: 0 for one byte, 10 for
    // two, 110 for four.
    if ((p[0] & 0x80) == 0)
    {
        header = 1;
        length = p[0];
    }
    else if ((p[0] & 0xC0) == 0x80)
    {
        header = 2;
        if (left < 2)
            return false;
        // The bytes 0x81 0x10 give (1 << 8) | 0x10, a blob of 272 bytes.
        length = (uint32_t(p[0] & 0x3F) << 8) | p[1];
    }
    else if ((p[0] & 0xE0) == 0xC0)
    {
        header = 4;
        if (left < 4)
            return false;
        length = (uint32_t(p[0] & 0x1F) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    }
    else
        return false;
    // The first comparison protects the subtraction in the second.
    return header <= left && length <= left - header;
}

// A method body (tiny or fat header, then the code) lies inside one section.
bool IsMethodBodyInside(const PEImage& pe, uint32_t rva)
{
    size_t at;
    if (!pe.Map(rva, 1, &at))
        return false;
    const unsigned char first = pe.file.data[at];
    // A tiny header is one byte with the code size in its upper six bits: 0x2A stands for 10 bytes
    // of code, so 11 bytes are mapped.
    if ((first & 3) == 2)
        return pe.Map(rva, 1 + (first >> 2), &at);
    // The other valid form is the fat header, whose 12 fixed bytes must be mapped before its sizes
    // are read.
    if ((first & 3) != 3 || !pe.Map(rva, 12, &at))
        return false;
    // The high four bits hold the header size in 4-byte units; 3 gives the usual 12 bytes.
    const uint32_t headerSize = uint32_t(pe.file.data[at + 1] >> 4) * 4;
    const uint32_t codeSize = pe.file.U32(at + 4);
    // A header of at most 60 bytes plus a code size capped at 0x7FFFFFFF cannot overflow the
    // 32-bit sum.
    return headerSize >= 12 && codeSize <= 0x7FFFFFFFu && pe.Map(rva, headerSize + codeSize, &at);
}

// The cursor at moves through the tables without gaps, so one wrong width would misread what
// follows. Since a row takes bytes from the stream, a huge row count runs into end and fails
// instead of reading on.
const char* CheckRows(const PEImage& pe, const Metadata& md, const Tables& t, size_t at, size_t end)
{
    const Bytes& f = pe.file;
    for (int table = 0; table < kTableCount; ++table)
        for (uint32_t row = 0; row < t.rows[table]; ++row)
        {
            const unsigned char* first = Schema().columns[table];
            for (const unsigned char* column = first; *column != kEnd; ++column)
            {
                int width;
                switch (*column)
                {
                case kU16: width = 2; break;
                case kU32: width = 4; break;
                case kString: width = t.stringSize; break;
                case kGuid: width = t.guidSize; break;
                case kBlob: width = t.blobSize; break;
                case kTable:
                // The table number is peeked at here without moving column; the checks below step
                // over it.
                case kList: width = t.TableIndexSize(column[1]); break;
                default: width = t.CodedSize(kCoded[*column - kTypeDefOrRef]); break;
                }
                if (at + size_t(width) > end)
                    return "tables outside their stream";
                const uint32_t value = width == 2 ? f.U16(at) : f.U32(at);
                at += size_t(width);
                switch (*column)
                {
                case kU16:
                    break;
                case kU32:
                {
                    // The first column of MethodDef is its body's RVA, of FieldRVA its data's.
                    size_t offset;
                    // An RVA of 0 means a method without a body, such as an abstract one. The test
                    // on first matters because MethodDef is told apart by its first column, not by
                    // the column kind.
                    if (table == 0x06 && column == first && value != 0 && !IsMethodBodyInside(pe, value))
                        return "method body outside its section";
                    // One mapped byte is required, so the start of the data is proved but not its
                    // length. Unlike a method body, a value of 0 gets no exception.
                    if (table == 0x1D && column == first && !pe.Map(value, 1, &offset))
                        return "field data outside the sections";
                    break;
                }
                case kString:
                    if (value != 0 && (!md.strings.present || value >= md.strings.size))
                        return "string index outside the heap";
                    break;
                case kGuid:
                    // GUID indexes count whole 16-byte entries from 1, so a 32-byte heap allows 1
                    // and 2, and 0 stands for none.
                    if (value != 0 && (!md.guids.present || value > md.guids.size / 16))
                        return "GUID index outside the heap";
                    break;
                case kBlob:
                    if (!IsBlobInside(f, md.blobs, value))
                        return "blob outside the heap";
                    break;
                case kTable:
                    // Rows count from 1, so a value equal to the row count is the last row; 0
                    // passes as a null reference. The increment also moves past the table number,
                    // which the loop must not take for a column.
                    if (value > t.rows[*++column])
                        return "row index outside its table";
                    break;
                case kList:
                    // With 10 rows the values 1 to 11 pass; 11 is an empty list at the end of the
                    // table. Zero is refused because a list start is not optional.
                    if (value == 0 || value > t.rows[*++column] + 1)
                        return "list index outside its table";
                    break;
                default:
                {
                    const CodedKind& kind = kCoded[*column - kTypeDefOrRef];
                    // For kTypeDefOrRef a value of 13 splits into tag 1 and index 3, which is row
                    // 3 of table 0x01.
                    const uint32_t tag = value & ((1u << kind.tagBits) - 1);
                    const uint32_t index = value >> kind.tagBits;
                    if (index == 0)
                        break; // a null reference
                    // The tag is tested first because it indexes tables, and kNone is tested
                    // before it could be used as an index into rows.
                    if (int(tag) >= kind.tagCount || kind.tables[tag] == kNone || index > t.rows[kind.tables[tag]])
                        return "coded index outside its table";
                    break;
                }
                }
            }
        }
    return nullptr;
}

const char* CheckTables(const PEImage& pe, const Metadata& md)
{
    const Bytes& f = pe.file;
    const Heap& stream = md.tables;
    // The fixed part of the stream is 24 bytes; the row counts follow it.
    if (stream.size < 24)
        return "table stream too small";
    const size_t at = stream.offset, end = stream.offset + stream.size;
    const unsigned heapSizes = f.data[at + 6];
    if (heapSizes & ~0x0Fu)
        return "unknown heap size flags";
    const uint32_t validLow = f.U32(at + 8), validHigh = f.U32(at + 12);
    // The high word covers tables 32 and up. Of its bits 13 are known, so the mask is 0x1FFF; a
    // table without a schema could not be stepped over.
    if (validHigh & ~((1u << (kTableCount - 32)) - 1))
        return "unknown tables";
    Tables t;
    t.stringSize = (heapSizes & 1) ? 4 : 2;
    t.guidSize = (heapSizes & 2) ? 4 : 2;
    t.blobSize = (heapSizes & 4) ? 4 : 2;
    size_t next = at + 24;
    for (int table = 0; table < kTableCount; ++table)
    {
        const bool present = table < 32 ? (validLow >> table) & 1 : (validHigh >> (table - 32)) & 1;
        if (!present)
            continue;
        if (next + 4 > end)
            return "row counts outside the table stream";
        // Counts are stored for the present tables alone, in table order, so next advances just
        // for those.
        t.rows[table] = f.U32(next);
        // A metadata token keeps the row in 24 bits, which makes 0x00FFFFFF the largest row it can
        // name. The cap also keeps the + 1 of the list check from overflowing.
        if (t.rows[table] > 0x00FFFFFFu)
            return "too many rows";
        next += 4;
    }
    if (t.rows[0x00] != 1)
        return "not exactly one module";
    if (t.rows[0x20] > 1)
        return "more than one assembly";
    // After the last count, next is the start of the first row.
    return CheckRows(pe, md, t, next, end);
}
}

const char* CheckAssemblyImage(const unsigned char* data, size_t size)
{
    PEImage pe;
    // The image is viewed, not copied, so data must stay valid during the call. Null data with a
    // size of 0 fails the first header test without being read.
    pe.file = Bytes{data, size};
    uint32_t cliRva = 0, cliSize = 0;
    if (const char* failure = ReadPEHeaders(pe, &cliRva, &cliSize))
        return failure;
    size_t cli = 0;
    // 72 is the size of the CLI header; mapping it whole covers the metadata directory read from
    // offset 8.
    if (cliSize < 72 || !pe.Map(cliRva, 72, &cli))
        return "no CLI header";
    const uint32_t metadataRva = pe.file.U32(cli + 8), metadataSize = pe.file.U32(cli + 12);
    size_t root = 0;
    // Proves the entire metadata range once, so the stream and table checks can work with offsets
    // relative to root.
    if (!pe.Map(metadataRva, metadataSize, &root))
        return "metadata outside the file";
    Metadata md;
    if (const char* failure = ReadStreams(pe, root, metadataSize, md))
        return failure;
    return CheckTables(pe, md);
}

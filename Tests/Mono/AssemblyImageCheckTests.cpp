// The structural check of assembly images: real assemblies (the engine's, the test scripts', the
// runtime's own corlib and framework) pass; images damaged where the runtime would trust them
// are refused with a reason; no damage makes the check read outside the image.
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <vector>
#include "Runtime/Mono/AssemblyImageCheck.h"
#include "Tests/Mono/AssemblyImageLayout.h"
#include "Tests/Mono/MonoTestEnvironment.h"

namespace
{
const char* Check(const std::vector<unsigned char>& image)
{
    // An exactly sized copy: a read past the end is a read outside the allocation.
    std::vector<unsigned char> exact(image);
    exact.shrink_to_fit();
    return CheckAssemblyImage(exact.data(), exact.size());
}
}
using namespace assemblyimage;

TEST(AssemblyImageCheck, RealAssembliesPass)
{
    const std::string data = MonoTestDataFolder();
    for (const std::string& path :
         {data + "/Managed/VornaEngine.dll", data + "/Managed/VornaTests.dll", data + "/Managed/VornaGame.dll",
          data + "/Mono/lib/mono/4.5/mscorlib.dll",
          data + "/Mono/lib/mono/gac/System/4.0.0.0__b77a5c561934e089/System.dll",
          data + "/Mono/lib/mono/gac/System.Core/4.0.0.0__b77a5c561934e089/System.Core.dll"})
    {
        const std::vector<unsigned char> image = ReadImage(path);
        ASSERT_FALSE(image.empty()) << path;
        const char* failure = Check(image);
        EXPECT_EQ(nullptr, failure) << path << ": " << (failure != nullptr ? failure : "");
    }
}

TEST(AssemblyImageCheck, DamagedImagesAreRefusedWithAReason)
{
    // The engine assembly, whose string heap has outgrown 2-byte indexes, and the small game
    // assembly, whose indexes are still 2 bytes.
    for (const char* name : {"VornaEngine.dll", "VornaGame.dll"})
    {
        SCOPED_TRACE(name);
        const std::vector<unsigned char> assembly = ReadImage(MonoTestDataFolder() + "/Managed/" + name);
        ASSERT_GT(assembly.size(), 1024u);
        const MetadataLayout layout(assembly);
        ASSERT_NE(0u, layout.Header("#~"));
        ASSERT_NE(0u, layout.Header("#Strings"));
        const size_t tables = layout.Data(assembly, "#~");
        // String indexes are 2 bytes, or 4 once the string heap outgrows 64 KB (heap-size bit 0).
        const size_t stringIndexSize = (assembly[tables + 6] & 1) != 0 ? 4 : 2;
        const size_t moduleRow = ModuleRow(assembly, layout);
        std::vector<std::pair<size_t, unsigned char>> moduleNameBeyondHeap;
        for (size_t k = 0; k < stringIndexSize; ++k)
            moduleNameBeyondHeap.push_back({moduleRow + 2 + k, 0xFF});
        const size_t stringsEnd = layout.Data(assembly, "#Strings") + U32(assembly, layout.Header("#Strings") + 4);

        struct Case
        {
            const char* what;
            std::vector<std::pair<size_t, unsigned char>> bytes; // offset, new value
            size_t keep;                                         // bytes kept (0: all)
            const char* reason;
        } cases[] = {
            {"empty", {}, size_t(-1), "no DOS header"},
            {"cut inside the PE headers", {}, 200, "bad COFF header"},
            {"cut in half", {}, assembly.size() / 2, "section outside the file"},
            {"last byte missing", {}, assembly.size() - 1, "section outside the file"},
            {"PE signature", {{U32(assembly, 60) + 1, 'X'}}, 0, "no PE signature"},
            {"metadata signature", {{layout.root, 'X'}}, 0, "no metadata signature"},
            {"module name beyond the string heap", moduleNameBeyondHeap, 0, "string index outside the heap"},
            {"two modules", {{tables + 24, 2}}, 0, "not exactly one module"},
            {"string heap without its terminator", {{stringsEnd - 1, 'x'}}, 0, "string heap not terminated"},
            {"blob stream beyond the metadata", {{layout.Header("#Blob") + 3, 0x7F}}, 0, "stream outside the metadata"},
            {"unknown tables", {{tables + 15, 0x80}}, 0, "unknown tables"},
        };
        for (const Case& c : cases)
        {
            std::vector<unsigned char> image(assembly);
            if (c.keep == size_t(-1))
                image.clear();
            else if (c.keep != 0)
                image.resize(c.keep);
            for (const auto& b : c.bytes)
                image[b.first] = b.second;
            const char* failure = Check(image);
            EXPECT_STREQ(c.reason, failure) << c.what;
        }
    }
}

TEST(AssemblyImageCheck, NoSingleByteDamageMakesTheCheckReadOutsideTheImage)
{
    // Bytes of the metadata set to 0x00, 0x7F and 0xFF in turn: every byte of its first 4 KB (the
    // root, the stream headers and the table header), then every 61st: the check always returns (a
    // read past the exactly sized image shows under the sanitizer build) and refuses some. The
    // image is damaged in place, in one exactly sized block, and restored, one byte at a time.
    const std::vector<unsigned char> image = ReadImage(MonoTestDataFolder() + "/Managed/VornaEngine.dll");
    const MetadataLayout layout(image);
    const size_t end = layout.Data(image, "#Blob") + U32(image, layout.Header("#Blob") + 4);
    std::unique_ptr<unsigned char[]> exact(new unsigned char[image.size()]);
    memcpy(exact.get(), image.data(), image.size());
    int refused = 0;
    for (size_t at = layout.root; at < end && at < image.size(); at += at - layout.root < 4096 ? 1 : 61)
        for (unsigned char value : {0x00, 0x7F, 0xFF})
        {
            exact[at] = value;
            refused += CheckAssemblyImage(exact.get(), image.size()) != nullptr;
            exact[at] = image[at];
        }
    EXPECT_GT(refused, 0);
}

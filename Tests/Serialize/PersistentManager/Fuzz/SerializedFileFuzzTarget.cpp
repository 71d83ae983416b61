// Fuzz target: the input is a serialized file; its header and metadata are
// parsed and every object it lists is read (at most 64), then destroyed.
// The tests drive it over seeds and mutations; with VORNA_LIBFUZZER the
// SerializedFileFuzzer binary runs it under libFuzzer.
#include <cstdint>
#include <vector>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Serialize/SerializedFile.h"

// Each input stands alone, since the blocks, the file and the objects it yields are gone by the
// time the function returns. The return value is 0 whether the input was accepted or refused, so a
// failure shows as a crash and not as a result.
int SerializedFileFuzzOneInput(const uint8_t* data, size_t size)
{
    const size_t kBlock = 102400;
    // The division rounds up and one more block is added, so an empty input still has a block to
    // point at: size 0 gives 1 block, size 102401 gives 3. Blocks start zeroed, which pads the
    // tail of the last one used.
    std::vector<std::vector<unsigned char>> blocks((size + kBlock - 1) / kBlock + 1, std::vector<unsigned char>(kBlock, 0));
    std::vector<unsigned char*> pointers;
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        const size_t from = i * kBlock;
        if (from < size)
            std::copy(data + from, data + std::min(size, from + kBlock), blocks[i].begin());
        // These pointers stay valid because blocks is not resized after this loop, and it is
        // declared before the file, so it is destroyed after it.
        pointers.push_back(blocks[i].data());
    }
    SerializedFile file;
    if (!file.InitializeMemory("fuzz", pointers.data(), size, 0, 0))
        return 0;
    std::vector<int> pathIDs;
    file.CollectPathIDs(pathIDs);
    // The cap bounds the time one input can take, however many objects its metadata lists.
    if (pathIDs.size() > 64)
        pathIDs.resize(64);
    for (int pathID : pathIDs)
    {
        Object* object = nullptr;
        const TypeTree* tree = nullptr;
        bool safe = false;
        file.ReadObject(pathID, 0, kCreateObjectDefault, false, &tree, &safe, &object);
        if (object != nullptr)
            DestroySingleObject(object);
    }
    return 0;
}

#ifdef VORNA_SERIALIZED_FILE_LIBFUZZER
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // libFuzzer calls this hook once, before the first input.
    Thread::mainThreadId = Thread::GetCurrentThreadID();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Vorna::InitializeMessageIdentifiers();
    ManagerContextInitializeClasses();
    Object::CallInitializeClass();
    InstallBaseClassTransferSlots();
    RegisterSafeBinaryReadConverters();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return SerializedFileFuzzOneInput(data, size); }
#endif

// Start to global managers loaded (PlayerLoadGlobalManagers over an in-memory
// "mainData" of the 17 global managers) against a bare streamed read of the same
// serialized objects. The ratio is the cost of the loading rules (stored-class
// checks, derivation tests, validation of the 22 slots) over the reads themselves.
#include <benchmark/benchmark.h>
#include <map>
#include <vector>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/GlobalManagerLoader.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Serialize/ByteArrayCacheReader.h"
#include "Runtime/Serialize/ByteArrayCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

namespace
{
typedef dynamic_array<unsigned char> Bytes;

// The class ID is kept beside the bytes because Read must produce an object of the right class
// before it can transfer anything into it.
struct StoredObject
{
    int classID;
    Bytes bytes;
};

// Serializes through the cached writer that Init returns. CompleteWriting has to run before data
// is returned, as it finishes the writing into it.
Bytes Write(Object& object)
{
    Bytes data;
    ByteArrayCacheWriter writer(data);
    StreamedBinaryWrite<false> transfer;
    CachedWriter& cache = transfer.Init(0, BuildTargetSelection());
    cache.InitWrite(writer);
    object.VirtualRedirectTransfer(transfer);
    cache.CompleteWriting();
    return data;
}

// Both rows read through this function, so their difference lies outside it. The order matters:
// the fields are transferred and the reader ended before the consistency check, and the object
// awakes last, with its values in place.
Object* Read(const StoredObject& stored, int instanceID)
{
    Object* object = Object::Produce(stored.classID, instanceID);
    ByteArrayCacheReader reader(stored.bytes);
    StreamedBinaryRead<false> transfer;
    CachedReader& cache = transfer.Init(0);
    cache.InitRead(reader, 0, stored.bytes.size());
    object->VirtualRedirectTransfer(transfer);
    cache.End();
    object->CheckConsistency();
    object->AwakeFromLoad(kDidLoadFromDisk);
    return object;
}

class MemoryMainData : public GlobalManagerLoader
{
public:
    MemoryMainData()
    {
        // Slot s is stored under local ID s + 1, so local IDs start at 1. Each object is destroyed
        // once its bytes are taken, leaving only serialized data for the timed reads.
        for (int slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
        {
            Object* object = Object::Produce(GetManagerContext().m_ManagerClassIDs[slot]);
            if (slot == ManagerContext::kPlayerSettings)
                static_cast<PlayerSettings*>(object)->m_ProductName = "Benchmark";
            objects[slot + 1] = StoredObject{object->GetClassID(), Write(*object)};
            DestroySingleObject(object);
        }
    }
    // Known local IDs map to 1000 + 2 * localID: 1 gives 1002 and 17 gives 1034. An unknown one
    // gives 0. ReadObject and the bare-read row rely on the same formula, so change all three
    // together.
    int GetInstanceIDFromPathAndFileID(const EngineString&, int localID) override
    {
        return objects.count(localID) != 0 ? 1000 + 2 * localID : 0;
    }
    // Returns -1 for a local ID that is not stored.
    int GetSerializedClassID(const EngineString&, int localID) override
    {
        auto found = objects.find(localID);
        return found != objects.end() ? found->second.classID : -1;
    }
    // Inverts the mapping above: (1034 - 1000) / 2 = 17. The division drops a remainder, so pass
    // only IDs which that mapping produced.
    Object* ReadObject(int instanceID) override
    {
        auto found = objects.find((instanceID - 1000) / 2);
        return found != objects.end() ? Read(found->second, instanceID) : nullptr;
    }
    // Keyed by local ID, so the bare read walks the objects in slot order.
    std::map<int, StoredObject> objects;
};

MemoryMainData& MainData()
{
    // The engine must be up before the constructor below produces any manager. Both statics run
    // once, in this order, however many times the rows call this function.
    static bool started = InitializeEngineNoGraphics();
    (void)started;
    static MemoryMainData* data = new MemoryMainData();
    return *data;
}

// Takes a list gathered beforehand, since the context is cleared here. Every slot is reset, not
// just those of the global managers, so no pointer to a destroyed object remains for the next
// load.
void DestroyLoaded(const std::vector<Object*>& objects)
{
    for (Object* object : objects)
        DestroySingleObject(object);
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
        SetManagerPtrInContext(slot, nullptr);
}

void BM_PlayerLoadGlobalManagers(benchmark::State& state)
{
    MemoryMainData& data = MainData();
    SetGlobalManagerLoader(&data);
    for (auto _ : state)
    {
        const EngineString error = PlayerLoadGlobalManagers("mainData");
        benchmark::DoNotOptimize(error.size());
        // Collecting and destroying the managers is kept off the clock, but it must happen in each
        // iteration so that the next load starts from an empty context and free instance IDs.
        state.PauseTiming();
        std::vector<Object*> loaded;
        for (int slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
            loaded.push_back(GetManagerFromContext(slot));
        DestroyLoaded(loaded);
        state.ResumeTiming();
    }
    SetGlobalManagerLoader(nullptr);
}
BENCHMARK(BM_PlayerLoadGlobalManagers);

void BM_BareReadOfTheSameObjects(benchmark::State& state)
{
    MemoryMainData& data = MainData();
    std::vector<Object*> loaded;
    for (auto _ : state)
    {
        loaded.clear();
        // Uses the instance IDs the loader would hand out, so both rows create the same objects.
        for (const auto& entry : data.objects)
            loaded.push_back(Read(entry.second, 1000 + 2 * entry.first));
        benchmark::DoNotOptimize(loaded.data());
        state.PauseTiming();
        DestroyLoaded(loaded);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BareReadOfTheSameObjects);
}

BENCHMARK_MAIN();

// Loading a 100,000-object serialized file: streamed reading (stored layout equals
// the running one) against safe reading (a renamed field forces name lookups), and
// both against a plain sequential read() of the same file.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tools/DataFolderBuilder/SerializedFileWriter.h"

namespace BenchmarkClasses
{
// A small asset: a name, two numbers and four indices.
class Mesh : public NamedObject
{
    REGISTER_DERIVED_CLASS(Mesh, NamedObject)
public:
    Mesh(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The base class comes first, so its fields precede the ones below in the stored layout.
        Super::Transfer(transfer);
        transfer.Transfer(m_Count, "m_Count");
        // WriteFiles searches the file bytes for this name and overwrites it, so renaming the
        // field means changing the search text and its length there as well.
        transfer.Transfer(m_Scale, "m_Scale");
        transfer.Transfer(m_Indices, "m_Indices");
    }
    int m_Count = 0;
    float m_Scale = 1.0f;
    std::vector<int> m_Indices;
};
IMPLEMENT_CLASS(Mesh)
}
INSTANTIATE_TEMPLATE_TRANSFER(BenchmarkClasses::Mesh)

namespace
{
const int kObjectCount = 100000;
std::string s_StreamedPath;
std::string s_SafePath;

void StartEngine()
{
    // The calling thread is recorded as the main thread before any other engine code runs.
    Thread::mainThreadId = Thread::GetCurrentThreadID();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    ClassRegistrationEntry entry;
    entry.classID = CLASS_Mesh;
    entry.registerClass = &BenchmarkClasses::Mesh::RegisterClass;
    // The entry for Mesh is set before RegisterAllClasses, and the transfer functions are
    // installed once the classes are initialized. Object::Produce in WriteFiles relies on all of
    // this being done.
    SetClassRegistration(entry);
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Vorna::InitializeMessageIdentifiers();
    ManagerContextInitializeClasses();
    Object::CallInitializeClass();
    InstallTransferSlots<BenchmarkClasses::Mesh>();
    InstallBaseClassTransferSlots();
    RegisterSafeBinaryReadConverters();
}

void WriteFiles()
{
    SerializedFileWriter writer;
    std::vector<Object*> objects;
    for (int i = 0; i < kObjectCount; ++i)
    {
        BenchmarkClasses::Mesh* mesh = static_cast<BenchmarkClasses::Mesh*>(Object::Produce(CLASS_Mesh));
        mesh->SetName("mesh");
        mesh->m_Count = i;
        // Four consecutive numbers per object: object 7 holds 7, 8, 9, 10.
        mesh->m_Indices = {i, i + 1, i + 2, i + 3};
        // File ids start at 1, so they run from 1 to 100000, the same range LoadAll asks for.
        writer.AddObject(*mesh, i + 1);
        objects.push_back(mesh);
    }
    std::vector<unsigned char> bytes;
    writer.WriteToBytes(bytes);
    // The objects are destroyed only now because the writer was given references to them and has
    // just finished with them.
    for (Object* o : objects)
        DestroySingleObject(o);
    const char* tmp = std::getenv("TMPDIR");
    // The process id keeps the files of two simultaneous runs apart.
    const std::string base = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/vorna-bench-" + std::to_string(getpid());
    s_StreamedPath = base + "-streamed";
    s_SafePath = base + "-safe";
    auto write = [](const std::string& path, const std::vector<unsigned char>& data) {
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
    };
    write(s_StreamedPath, bytes);
    // Renaming the stored "m_Scale" makes the layouts differ, so every object is read safely.
    const char* from = "m_Scale";
    // The search covers the seven letters without the terminating zero and stops at the first
    // match, which is the only place that gets changed.
    auto it = std::search(bytes.begin(), bytes.end(), from, from + 7);
    // The new name has the same length, so every offset and size in the file still holds.
    std::memcpy(&*it, "m_Other", 7);
    write(s_SafePath, bytes);
}

void LoadAll(benchmark::State& state, const std::string& path)
{
    std::vector<Object*> loaded;
    // Room for all objects up front, so the vector does not grow while the clock runs.
    loaded.reserve(kObjectCount);
    size_t fileBytes = 0;
    for (auto _ : state)
    {
        // A new file object each time, so opening the file and reading its header are measured
        // along with the objects. It is destroyed at the end of the iteration, after timing has
        // resumed, so closing counts too.
        SerializedFile file;
        file.InitializeRead(path.c_str(), ResourceImageGroup(), 7168, 2, 0, 0);
        for (int id = 1; id <= kObjectCount; ++id)
        {
            Object* object = nullptr;
            file.ReadObject(id, 0, kCreateObjectDefault, true, nullptr, nullptr, &object);
            loaded.push_back(object);
        }
        // The end of the last listed object serves as the number of bytes loaded per iteration.
        fileBytes = file.GetObjects().back().byteStart + file.GetObjects().back().byteSize;
        // Destroying 100000 objects is kept out of the measurement; only loading them counts.
        state.PauseTiming();
        for (Object* o : loaded)
            DestroySingleObject(o);
        loaded.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fileBytes));
}

void BM_LoadStreamed(benchmark::State& state) { LoadAll(state, s_StreamedPath); }
void BM_LoadSafe(benchmark::State& state) { LoadAll(state, s_SafePath); }

void BM_SequentialRead(benchmark::State& state)
{
    std::vector<unsigned char> buffer(1 << 16);
    size_t total = 0;
    for (auto _ : state)
    {
        const int fd = open(s_StreamedPath.c_str(), O_RDONLY);
        ssize_t n;
        // Reset for each pass, so that after the loop it holds the size of one pass and can be
        // multiplied by the iteration count.
        total = 0;
        // read returns 0 at the end of the file and a negative value on error; both end the pass.
        while ((n = read(fd, buffer.data(), buffer.size())) > 0)
            total += size_t(n);
        close(fd);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(total));
}

BENCHMARK(BM_LoadStreamed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSafe)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SequentialRead)->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
    StartEngine();
    // The benchmarks were registered before main but use the paths only when they run, so the
    // files must be written before RunSpecifiedBenchmarks. Writing them needs the engine started
    // first.
    WriteFiles();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The files are removed after the last benchmark, since every iteration opens them again.
    std::remove(s_StreamedPath.c_str());
    std::remove(s_SafePath.c_str());
    return 0;
}

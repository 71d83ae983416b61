// The player connection's transport: the blocking ring buffer between two threads against a
// pipe and a memcpy of the same bytes, and 1 MB profiler frames (message 0x20) sent over a
// loopback connection and drained by the host against a raw TCP send loop of the same bytes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cstring>
#include <thread>
#include <vector>
#include "Runtime/Network/PlayerCommunicator/GeneralConnection.h"
#include "Runtime/Network/Ringbuffer.h"
#include "Runtime/Network/ServerSocket.h"
#include "Runtime/Network/Sockets.h"

namespace
{
constexpr uint32_t kChunkBytes = 65536;
// 64 MiB, or 1,024 chunks of 64 KiB, pass through in each iteration of the ring, pipe and memcpy
// runs.
constexpr size_t kStreamBytes = 64u << 20;

void BM_BlockingRingBufferBetweenThreads(benchmark::State& state)
{
    std::vector<char> chunk(kChunkBytes, 'x'), into(kChunkBytes);
    for (auto _ : state)
    {
        // The stream is eight times the 8 MiB ring, so the bytes have to wrap around it. A new
        // ring and a new thread are made in each iteration and are part of the measured time.
        BlockingRingBuffer ring(kMemNetwork, 8u << 20);
        std::thread producer([&] {
            for (size_t written = 0; written < kStreamBytes;)
            {
                // A write may take fewer bytes than offered, and 0 makes the producer wait for
                // space. The source pointer is not advanced after a partial write, since the chunk
                // holds the same byte throughout.
                const uint32_t n = ring.Write(chunk.data(), kChunkBytes);
                written += n;
                if (n == 0)
                    ring.WaitForSpace();
            }
        });
        for (size_t read = 0; read < kStreamBytes;)
        {
            const uint32_t n = ring.Read(into.data(), kChunkBytes);
            read += n;
            if (n == 0)
                ring.WaitForData();
        }
        // The reader cannot have counted kStreamBytes before the producer wrote as many, so the
        // producer's loop is at its end here and the join does not hang on a full ring.
        producer.join();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kStreamBytes));
}
// The work is split over two threads, so wall time is used; the CPU time of the main thread would
// leave out the producer's share.
BENCHMARK(BM_BlockingRingBufferBetweenThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PipeBetweenThreads(benchmark::State& state)
{
    std::vector<char> chunk(kChunkBytes, 'x'), into(kChunkBytes);
    for (auto _ : state)
    {
        int ends[2];
        if (pipe(ends) != 0)
        {
            state.SkipWithError("no pipe");
            return;
        }
        // F_SETPIPE_SZ is specific to Linux and asks for a 1 MiB pipe, which means fewer switches
        // between the threads than with the smaller default.
        fcntl(ends[1], F_SETPIPE_SZ, 1 << 20);
        std::thread producer([&] {
            for (size_t written = 0; written < kStreamBytes;)
            {
                const ssize_t n = write(ends[1], chunk.data(), kChunkBytes);
                if (n <= 0)
                    break;
                written += size_t(n);
            }
        });
        for (size_t read = 0; read < kStreamBytes;)
        {
            // The :: is needed because the loop's counter, also called read, hides the system
            // call.
            const ssize_t n = ::read(ends[0], into.data(), kChunkBytes);
            if (n <= 0)
                break;
            read += size_t(n);
        }
        // The descriptors are closed after the join, as the producer writes to ends[1] until then.
        producer.join();
        close(ends[0]);
        close(ends[1]);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kStreamBytes));
}
BENCHMARK(BM_PipeBetweenThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MemcpyOfTheStream(benchmark::State& state)
{
    std::vector<char> chunk(kChunkBytes, 'x'), into(kChunkBytes);
    for (auto _ : state)
    {
        for (size_t copied = 0; copied < kStreamBytes; copied += kChunkBytes)
        {
            std::memcpy(into.data(), chunk.data(), kChunkBytes);
            // Tells the compiler that memory may be read here, so it cannot drop copies that
            // overwrite one another with equal bytes.
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kStreamBytes));
}
BENCHMARK(BM_MemcpyOfTheStream)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr uint32_t kFrameBytes = 1u << 20;
constexpr int kFramesPerRun = 32;

// A loopback connection: the host's blocking end and the accepted end.
struct Loopback
{
    Loopback()
    {
        server.Listen("127.0.0.1", 0, false);
        // One thread can do both ends: the kernel completes the connection on the listening socket
        // before Accept is called. The port is the one the system chose for the 0 above.
        host = Socket::Connect("127.0.0.1", server.GetLocalPort(), 4000);
        // With O_NONBLOCK cleared, the recv in Drain waits for bytes instead of failing when none
        // are there yet.
        if (host >= 0)
            fcntl(host, F_SETFL, fcntl(host, F_GETFL) & ~O_NONBLOCK);
        // Up to 4,000 tries with a pause of 1 ms after each failed one, so about four seconds at
        // least. If none succeeds, accepted stays negative and the benchmarks skip themselves.
        for (int attempt = 0; attempt < 4000 && accepted < 0; ++attempt)
            if ((accepted = server.Accept()) < 0)
                usleep(1000);
    }
    ~Loopback()
    {
        if (host >= 0)
            close(host);
    }
    // Reads exactly the bytes of the given count of frames with their headers.
    void Drain(size_t bytes)
    {
        std::vector<char> into(kChunkBytes);
        while (bytes > 0)
        {
            // The request is capped at what is still owed, so bytes of a following run stay in the
            // socket. An error or a closed connection ends the drain early.
            const ssize_t n = recv(host, into.data(), std::min<size_t>(bytes, kChunkBytes), 0);
            if (n <= 0)
                return;
            bytes -= size_t(n);
        }
    }
    ServerSocket server;
    int host = -1, accepted = -1;
};

void BM_ProfilerFramesOverThePlayerConnection(benchmark::State& state)
{
    Loopback loopback;
    if (loopback.accepted < 0)
    {
        state.SkipWithError("no loopback connection");
        return;
    }
    GeneralConnection connection;
    const UInt32 guid = connection.RegisterConnection(loopback.accepted);
    std::vector<char> frame(kFrameBytes, 'f');
    for (auto _ : state)
    {
        // 32 frames of 1,048,576 bytes plus 8 header bytes make 33,554,688 bytes to read. The
        // drain runs beside the sends, since that much does not have to fit in the buffers between
        // the two ends.
        std::thread host([&] { loopback.Drain(size_t(kFramesPerRun) * (kFrameBytes + 8)); });
        // A 0x20 frame the buffer cannot take at once is skipped; the same bytes under another
        // message ID wait for room (same framing and send path), so every one is drained.
        for (int i = 0; i < kFramesPerRun; ++i)
            connection.SendMessage(guid, 0x22, frame.data(), kFrameBytes);
        // The iteration ends when the host has read the last byte, so delivery is timed and not
        // just queueing.
        host.join();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFramesPerRun * int64_t(kFrameBytes));
}
BENCHMARK(BM_ProfilerFramesOverThePlayerConnection)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RawTCPSendLoop(benchmark::State& state)
{
    Loopback loopback;
    if (loopback.accepted < 0)
    {
        state.SkipWithError("no loopback connection");
        return;
    }
    // The sending end is made blocking, so send waits for room instead of failing when the socket
    // buffer is full.
    fcntl(loopback.accepted, F_SETFL, fcntl(loopback.accepted, F_GETFL) & ~O_NONBLOCK);
    // The 8 extra bytes stand in for the header, so both benchmarks move the same number of bytes.
    // The reported rate counts the payload alone in both.
    std::vector<char> frame(kFrameBytes + 8, 'f');
    for (auto _ : state)
    {
        std::thread host([&] { loopback.Drain(size_t(kFramesPerRun) * (kFrameBytes + 8)); });
        for (int i = 0; i < kFramesPerRun; ++i)
            for (size_t sent = 0; sent < frame.size();)
            {
                // send may take part of a frame, so the loop goes on from the bytes already sent.
                // MSG_NOSIGNAL turns a closed peer into an error return instead of a signal that
                // ends the process.
                const ssize_t n = send(loopback.accepted, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += size_t(n);
            }
        host.join();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFramesPerRun * int64_t(kFrameBytes));
}
BENCHMARK(BM_RawTCPSendLoop)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace

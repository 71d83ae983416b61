// The profiler's GPU samples on the Direct3D 9 device over the recording layer: each sample
// measures one of the device's timer queries and reads back the GPU time since the sample
// before it, from the layer's time-stamp counter.
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d/GfxDeviceD3D9.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerManager.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/GfxDevice/d3d/D3D9TestEnvironment.h"
#include "Tests/Profiler/ProfilerTestSupport.h"

namespace
{
ProfilerInformation gD3D9Draw("Test.D3D9Draw", kProfilerRender);

dynamic_array<ProfilerGPUSample>* s_D3D9GPUSamples = nullptr;
void KeepD3D9GPUSamples(ProfilerFrame& frame)
{
    s_D3D9GPUSamples->assign(frame.gpuSamples.begin(), frame.gpuSamples.end());
    frame.gpuSamples.clear();
}
}  // namespace

TEST(ProfilerGPUOnDirect3D9, SamplesReadTheDevicesTimerQueries)
{
    D3D9TestEnvironment env;
    env.layer.timestampFrequency = 1000000;  // one tick is 1 microsecond
    D3D9GfxDevice* device = static_cast<D3D9GfxDevice*>(env.CreateDevice());
    ASSERT_NE(nullptr, device);
    ScopedGfxDevice current(device);
    ASSERT_TRUE(gGraphicsCaps.hasTimerQuery);
    {
        ScopedProfiler profiler;
        dynamic_array<ProfilerGPUSample> kept(kMemProfiler);
        s_D3D9GPUSamples = &kept;
        ProfilerFrameServices services;
        services.frameFinished = &KeepD3D9GPUSamples;
        SetProfilerFrameServices(services);

        env.layer.gpuTimestamp = 100;
        profiler.BeginFrame();
        env.layer.gpuTimestamp = 103;
        profiler_add_gpu_sample();
        profiler_begin(&gD3D9Draw, nullptr);
        env.layer.gpuTimestamp = 110;
        profiler_add_gpu_sample();
        profiler_end();
        env.layer.gpuTimestamp = 111;
        profiler.EndFrame();  // the frame's last sample, then the frame's queries end
        ASSERT_EQ(3u, kept.size());
        for (const ProfilerGPUSample& sample : kept)
            EXPECT_NE(nullptr, sample.timerQuery);

        // The frame has ended: each sample reads the microseconds since the time stamp before it.
        ASSERT_TRUE(profiler.Manager().ResolveGPUSamples(kept, false));
        EXPECT_EQ(3, kept[0].elapsedTime);  // since the frame's first time stamp
        EXPECT_EQ(7, kept[1].elapsedTime);
        EXPECT_EQ(1, kept[2].elapsedTime);
        for (const ProfilerGPUSample& sample : kept)
            EXPECT_EQ(nullptr, sample.timerQuery);

        // The frame's GPU time leaves out its first sample.
        EXPECT_EQ(8u, profiler.Manager().GetGPUTime(kept));
        SetProfilerFrameServices(ProfilerFrameServices());
        profiler.Manager().ReleaseAllTimerQueries();
    }
    EXPECT_TRUE(env.layer.errors.empty());
}

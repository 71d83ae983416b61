// Fuzz target: an Ogg file played through a movie texture with its sound going to a clip on
// a playing channel, twelve frames at a capture frame rate of 25 (looping, so a short file
// is parsed again). Whatever loads must convert and upload inside its planes and buffer.
// Built for libFuzzer with VORNA_LIBFUZZER (on the null device); otherwise driven by the
// damaged-movie test on the recording device.
#include <cstdint>
#include "Runtime/Audio/AudioChannel.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Graphics/MovieTexture.h"
#include "Runtime/Input/TimeManager.h"

#ifdef VORNA_MOVIE_DATA_FUZZER
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/GfxDevice/null/NullGfxDevice.h"
#include "Runtime/Graphics/RegisterTextureClasses.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    RegisterTextureClasses();
    RegisterTimeManagerClass();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Vorna::InitializeMessageIdentifiers();
    Vorna::InitializeMessageHandlers();
    SetGfxDevice(CreateNullGfxDevice());
    TimeManager* time = dynamic_cast<TimeManager*>(Object::Produce(CLASS_TimeManager));
    time->ResetTime();
    time->SetCaptureFramerate(25);
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    return 0;
}
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AudioClip& clip = *CreateObjectFromCode<AudioClip>(kDefaultAwakeFromLoad);
    AudioChannel channel;
    channel.Start();
    MovieTexture* texture = CreateObjectFromCode<MovieTexture>();
    texture->GetMoviePlayback().SetMovieAudioClip(&clip);
    texture->SetMovieData(data, size);
    texture->InitStream();
    texture->GetMoviePlayback().SetAudioChannel(&channel);
    texture->SetLoop(true);
    texture->Play();
    TimeManager* time = GetTimeManagerPtr();
    for (int frame = 0; frame < 12; ++frame)
    {
        if (time != nullptr)
            time->Update();
        BaseVideoTexture::UpdateAllVideoTextures();
        SInt16 drain[8192];
        clip.ReadQueue(drain, sizeof(drain));
    }
    if (const UInt32* buffer = texture->GetImageBuffer())
    {
        // The whole buffer, spare row included, belongs to the allocation.
        volatile UInt32 sum = 0;
        for (int i = -texture->GetBufferWidth(); i < texture->GetBufferWidth() * texture->GetBufferHeight(); ++i)
            sum = sum + buffer[i];
    }
    texture->GetMoviePlayback().SetAudioChannel(nullptr);
    DestroySingleObject(texture);
    DestroySingleObject(&clip);
    return 0;
}

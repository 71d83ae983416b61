// Movie frames on the desktop OpenGL device (Mesa llvmpipe, surfaceless EGL): every frame
// of the 64 x 48 fixture, uploaded in order, read back from the device texture.
#include <vector>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/opengl/GLFunctions.h"
#include "Runtime/Graphics/MovieTexture.h"
#include "Tests/GfxDevice/opengl/GLTestDevice.h"
#include "Tests/Graphics/Movie/MovieTestSupport.h"

TEST(MovieTextureGL, EveryFrameReadsBackWithItsColour)
{
    GLTestDevice gl;
    // The skip returns before any object is made, so nothing needs cleaning up.
    if (!gl.IsValid() || !gl.MakeClearedWindowContext(64))
        GTEST_SKIP() << "Mesa's EGL gave no OpenGL context (surfaceless platform missing?)";
    TimeManager* time = dynamic_cast<TimeManager*>(Object::Produce(CLASS_TimeManager));
    ASSERT_NE(nullptr, time);
    time->ResetTime();
    // One Update now steps 1/25 s, a single movie frame, so pass k of the loop below shows frame k
    // without a fake clock.
    time->SetCaptureFramerate(25);
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);

    const MovieFixture movie = EncodeMovie(MovieFixtureOptions());
    MovieTexture* texture = CreateObjectFromCode<MovieTexture>();
    texture->SetMovieData(movie.bytes.data(), movie.bytes.size());
    texture->InitStream();
    ASSERT_NE(nullptr, texture->GetImageBuffer());
    const int width = texture->GetTextureWidth(), height = texture->GetTextureHeight();
    // glGetTexImage writes the whole level, so the size comes from the texture, which may be
    // taller than the 48 picture rows.
    std::vector<UInt8> pixels(size_t(width) * height * 4);
    auto readBack = [&] {
        gGL.glBindTexture(GL_TEXTURE_2D, GLuint(texture->GetTextureID()));
        // GL_RGBA puts red in byte 0, unlike the movie's own buffer, where alpha comes first.
        gGL.glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    };
    // Black before the first frame.
    readBack();
    EXPECT_EQ(0, pixels[0] | pixels[1] | pixels[2]);
    EXPECT_EQ(255, pixels[3]);

    texture->Play();
    for (int k = 0; k < 8; ++k)
    {
        // Time must move before the textures update, or they would find no new frame due.
        time->Update();
        BaseVideoTexture::UpdateAllVideoTextures();
        readBack();
        const Rgb expected = ExpectedRgb(MovieFrameColour(k));
        // Samples 7 rows by 8 columns, 56 points a frame, and stays below row 48, where the
        // picture ends.
        for (int y = 0; y < 48; y += 7)
            for (int x = 0; x < 64; x += 9)
            {
                const UInt8* p = &pixels[(size_t(y) * width + x) * 4];
                // The tolerance of 3 absorbs the loss of video coding; alpha does not come from
                // the video and must match exactly.
                ASSERT_NEAR(expected.r, p[0], 3) << "frame " << k << " at " << x << ", " << y;
                ASSERT_NEAR(expected.g, p[1], 3) << "frame " << k;
                ASSERT_NEAR(expected.b, p[2], 3) << "frame " << k;
                ASSERT_EQ(255, p[3]);
            }
    }
    // The texture goes first, while the time manager and the GL device it was made with still
    // exist.
    DestroySingleObject(texture);
    SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
    DestroySingleObject(time);
}

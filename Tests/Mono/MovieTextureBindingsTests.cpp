// VornaEngine.MovieTexture from scripts: a clip the test encodes, stored in the texture as a
// loaded scene stores it, is ready at once and plays, pauses and stops; looping, duration and
// the missing sound read back; bytes that are no movie never play.
#include "Runtime/Graphics/MovieTexture.h"
#include "Tests/GfxDevice/Support/RecordingGfxDevice.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/Graphics/Movie/MovieFixtures.h"
#include "Tests/Mono/BindingCallTest.h"

namespace
{
class MovieTextureBindingsTest : public BindingCallTest
{
protected:
    MovieTextureBindingsTest() : BindingCallTest("MovieTextureCalls"), m_Scope(&m_Device) {}

    // A movie texture holding the clip as its stored form, awakened as after loading.
    MovieTexture* Loaded(const MovieFixture& movie)
    {
        MovieTexture* texture = CreateObjectFromCode<MovieTexture>();
        world.objects.push_back(texture->GetInstanceID());
        texture->SetMovieData(movie.bytes.data(), movie.bytes.size());
        texture->AwakeFromLoad(kDidLoadFromDisk);
        return texture;
    }

private:
    RecordingGfxDevice m_Device;
    ScopedGfxDevice m_Scope;
};
}

TEST_F(MovieTextureBindingsTest, AClipLoadedWithItsSceneIsReadyAtOnceAndPlaysPausesAndStops)
{
    MovieFixtureOptions options;
    options.frames = 10;
    options.theoraDuration = "2.5";  // the duration the stream's tag states
    MovieTexture* texture = Loaded(EncodeMovie(options));
    EXPECT_EQ(Call1("Transport", Wrap(texture)), "ready True | playing stopped playing stopped");
    EXPECT_FALSE(texture->GetMoviePlayback().IsPlaying());
    EXPECT_EQ(Call1("Facts", Wrap(texture)), "True False 2.50 True");
}

TEST_F(MovieTextureBindingsTest, BytesThatAreNoMovieNeverPlay)
{
    MovieFixture noise;
    noise.bytes.assign(3000, 0x21);
    MovieTexture* texture = Loaded(noise);
    EXPECT_EQ(Call1("Transport", Wrap(texture)), "ready False | stopped stopped stopped stopped");
}

using System;
using VornaEngine;

// The movie texture's scene: a screen whose material shows a movie texture of a one-second Theora
// clip the data-folder tool encoded (25 frames of a sweeping bar, "DURATION" 1). The script plays
// it once and reports "Movie texture" when it ends: it played, its duration is the clip's, and it
// ended by itself after about its length (its frames were decoded to the end of the data, on the
// player's clock). It then plays it again, looping, for the tour.
public class MovieWatch : MonoBehaviour
{
    public MovieTexture movie;

    const string kCheck = "Movie texture";
    const float kGiveUpSeconds = 8;
    float m_StartedAt = -1;
    bool m_Reported;

    void Start()
    {
        if (movie == null)
        {
            Report(false, "The movie's screen has no movie texture");
            return;
        }
        movie.loop = false;
        movie.Play();
        if (!movie.isPlaying)
        {
            Report(false, "The movie texture does not play (its clip did not load)");
            return;
        }
        m_StartedAt = Time.realtimeSinceStartup;
    }

    void Update()
    {
        if (m_Reported || m_StartedAt < 0)
            return;
        float played = Time.realtimeSinceStartup - m_StartedAt;
        if (movie.isPlaying && played < kGiveUpSeconds)
            return;
        bool held = !movie.isPlaying && Math.Abs(movie.duration - 1) < 0.001f && played >= 0.8f && movie.width == 64 &&
                    movie.height == 48;
        Report(held, String.Format("Movie texture: a {0} x {1} clip of {2} s played and {3} after {4:F2} s", movie.width,
                                   movie.height, movie.duration, movie.isPlaying ? "still played" : "ended by itself", played));
        // From its start again, looping.
        movie.Stop();
        movie.loop = true;
        movie.Play();
    }

    void Report(bool held, string seen)
    {
        m_Reported = true;
        SampleChecks.Report(kCheck, held, seen);
    }
}

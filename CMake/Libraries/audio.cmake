# audio: subsystem 18, so far the movie side of audio clips (the PCM queue a movie texture
# fills) and the channel the movie playback drives; the mixer and the asset classes come later.
vorna_library(audio SUBSYSTEM 18
  DIRS Runtime/Audio
  DEPS graphics core)

# audio: subsystem 18 over the sound kit (fmod): the audio manager (class 11) with the kit's
# start-up, groups, pause, DSP time and microphones, and the audio clip (class 83) with its
# stored data, sounds from data, files, downloads, movies and script callbacks, and the movie
# side that movie textures fill (graphics). Scripts reach the manager through the scripting
# host's audio services; the reproduction log (player) decides the WAV capture.
vorna_library(audio SUBSYSTEM 18
  DIRS Runtime/Audio
  DEPS fmod physics curves player scripting serialize graphics core)

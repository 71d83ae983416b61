# fmod: the sound kit's system-object calls that the scripting host makes, declared in our own
# words (Platform/FMOD); the audio subsystem implements them. Subsystem 1.6 over core.
vorna_library(fmod SUBSYSTEM 1.6 DIRS Platform/FMOD DEPS core)

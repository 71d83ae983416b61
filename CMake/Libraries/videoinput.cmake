# videoinput: the capture kit's stand-in (devices, set-up at a preferred size, frames copied
# into the caller's buffer). Subsystem 1.6 over core; no Linux capture back end is wired, so it
# lists no device unless a source is installed (tests script one).
vorna_library(videoinput SUBSYSTEM 1.6 DIRS Platform/VideoInput DEPS core)

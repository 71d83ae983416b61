find_package(SDL2 REQUIRED CONFIG)
find_package(OpenGL REQUIRED COMPONENTS EGL)
find_package(X11 REQUIRED)
find_package(Freetype REQUIRED)
# win32: the stand-in for the platform's windows, message queue, synchronisation objects and
# registry, dialogs and their controls (drawn with FreeType for the SDL2 back end), with a headless and an SDL2 back end, and its device contexts and OpenGL
# contexts over EGL (X11 under a display, Mesa's surfaceless platform without). Subsystem
# 1.5 over core: it reuses core's UTF-8/UTF-16 conversion, path and folder services and logs
# damaged registry files, and needs nothing of any engine subsystem above core, so every
# later layer may link it.
vorna_library(win32 SUBSYSTEM 1.5 DIRS Platform/Win32 DEPS core PUBLIC_LIBS SDL2::SDL2 OpenGL::EGL X11::X11 Freetype::Freetype)

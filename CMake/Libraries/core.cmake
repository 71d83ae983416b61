find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(OpenSSL REQUIRED)
# core: subsystem 1 (memory, threads, logging, utilities, math, geometry), with the
# file, folder, time and processor services of the platform layer that it calls
# (the platform library of subsystem 5 extends them), and the UTF-8/UTF-16 conversion
# those paths and the platform stand-in need. The profiler's markers and entry points
# (with the trace hook they report to) are here because every library marks its work.
vorna_library(core SUBSYSTEM 1
  DIRS Runtime/Allocator Runtime/Threads Runtime/Utilities Runtime/Containers
       Runtime/Math Runtime/Geometry
  FILES PlatformDependent/Win/File.h PlatformDependent/Win/File.cpp
        PlatformDependent/Win/FileSystemServices.h PlatformDependent/Win/FileSystemServices.cpp
        PlatformDependent/Win/SpecialFolders.h PlatformDependent/Win/SpecialFolders.cpp
        PlatformDependent/Win/SystemServices.h PlatformDependent/Win/SystemServices.cpp
        PlatformDependent/Win/PathUnicodeConversion.h PlatformDependent/Win/PathUnicodeConversion.cpp
        Runtime/Misc/UTF8.h Runtime/Misc/UTF8.cpp
        Runtime/Profiler/ProfilerInformation.h Runtime/Profiler/ProfilerInformation.cpp
        Runtime/Profiler/Profiler.h Runtime/Profiler/Profiler.cpp
        Runtime/Profiler/ProfilerMarkers.h Runtime/Profiler/ProfilerMarkers.cpp Runtime/Profiler/ProfilerMarkerList.h
        Platform/ITT/TraceApi.h Platform/ITT/TraceApi.cpp
  EXCLUDE Runtime/Allocator/NewDelete.cpp Runtime/Geometry/TextureAtlas.h Runtime/Geometry/TextureAtlas.cpp
          Runtime/Utilities/LODUtility.h Runtime/Utilities/LODUtility.cpp
          Runtime/Utilities/UserAuthorizationManager.h Runtime/Utilities/UserAuthorizationManager.cpp
  PUBLIC_LIBS Threads::Threads ZLIB::ZLIB)
# libcrypto is opened on the first digest (CryptoLibrary): only its headers are used here.
target_include_directories(core SYSTEM PUBLIC ${OPENSSL_INCLUDE_DIR})

# serialize: subsystem 3 (transfer functions, block caches and streams, type
# trees, safe reading, remapping, transfer utilities, serialized files and the
# persistent manager). Beside Runtime/Serialize it holds subsystem 3's files of
# folders it shares with other subsystems:
# - object lifecycle code that copies objects through the transfer functions:
#   cloning (Runtime/GameCode) and the game-object utilities (Runtime/Misc);
# - Runtime/Misc's asset files: background operations, asset bundles, the
#   resource manager and built-in resources, unloading unused assets, and the
#   download cache with its cached requests (SHA-1 through OpenSSL, core's CryptoLibrary);
# - the web requests of Runtime/Export (libcurl with OpenSSL; the system proxy
#   setting comes from the Win32 stand-in). libcurl is loaded when the first request
#   starts, so only its headers are used here.
find_package(CURL REQUIRED)
vorna_library(serialize SUBSYSTEM 3
  DIRS Runtime/Serialize Runtime/Serialize/TransferFunctions
  FILES Runtime/GameCode/CloneObject.h Runtime/GameCode/CloneObject.cpp
        Runtime/GameCode/MemoryStreamWriter.h Runtime/GameCode/MemoryStreamWriter.cpp
        Runtime/Misc/GameObjectUtility.h Runtime/Misc/GameObjectUtility.cpp
        Runtime/Misc/AsyncOperation.h Runtime/Misc/AsyncOperation.cpp
        Runtime/Misc/AssetBundle.h Runtime/Misc/AssetBundle.cpp
        Runtime/Misc/AssetBundleServices.h Runtime/Misc/AssetBundleServices.cpp
        Runtime/Misc/AssetBundleUtility.h Runtime/Misc/AssetBundleUtility.cpp
        Runtime/Misc/ResourceManager.h Runtime/Misc/ResourceManager.cpp
        Runtime/Misc/BuiltinResourceManager.h Runtime/Misc/BuiltinResourceManager.cpp
        Runtime/Misc/GarbageCollectSharedAssets.h Runtime/Misc/GarbageCollectSharedAssets.cpp
        Runtime/Misc/GarbageCollectorIDIndex.h Runtime/Misc/GarbageCollectorIDIndex.cpp
        Runtime/Misc/GarbageCollectScriptingServices.h Runtime/Misc/GarbageCollectScriptingServices.cpp
        Runtime/Misc/CachingManager.h Runtime/Misc/CachingManager.cpp Runtime/Misc/Cache.h Runtime/Misc/Cache.cpp
        Runtime/Misc/AsyncCachedVornaWebStream.h Runtime/Misc/AsyncCachedVornaWebStream.cpp
        Runtime/Misc/WWWCached.h Runtime/Misc/WWWCached.cpp
        Runtime/Export/WWW.h Runtime/Export/WWW.cpp Runtime/Export/WWWCurl.h Runtime/Export/WWWCurl.cpp
        Runtime/Export/CurlLibrary.h Runtime/Export/CurlLibrary.cpp
  DEPS webstream objects win32 core
  PUBLIC_LIBS ${CMAKE_DL_LIBS})
target_include_directories(serialize PUBLIC $<TARGET_PROPERTY:CURL::libcurl,INTERFACE_INCLUDE_DIRECTORIES>)

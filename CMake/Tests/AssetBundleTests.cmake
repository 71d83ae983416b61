# Asset bundles: the AssetBundle class, creation from web streams, memory and bundle
# files, compatibility, loading and unloading. Its own executable: its global
# environment owns the one persistent manager.
file(GLOB VORNA_ASSET_BUNDLE_TESTS RELATIVE ${CMAKE_SOURCE_DIR} CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/Tests/Misc/AssetBundle*Tests.cpp)
vorna_test(AssetBundleTests
  FILES ${VORNA_ASSET_BUNDLE_TESTS} Tests/Misc/AssetBundleTestEnvironment.cpp Tests/Utilities/LogCapture.cpp
        Tests/Export/TestHttpServer.cpp Tests/Misc/Fuzz/CacheInfoFuzzTarget.cpp
  LIBS datafolderbuilder serialize ZLIB::ZLIB OpenSSL::Crypto)
# Bundles downloaded from the tests' own HTTP server on 127.0.0.1, and the download cache.
target_compile_definitions(AssetBundleTests PRIVATE VORNA_TEST_HTTP_SERVER="${CMAKE_SOURCE_DIR}/Tests/Export/TestHttpServer.py")
# With -DVORNA_LIBFUZZER=ON (clang) the libFuzzer binary of the download cache's "__info" parsers:
#   build-fuzz/CacheInfoFuzzer -max_total_time=60
if(VORNA_LIBFUZZER)
  add_executable(CacheInfoFuzzer Tests/Misc/Fuzz/CacheInfoFuzzTarget.cpp)
  target_compile_definitions(CacheInfoFuzzer PRIVATE VORNA_CACHE_INFO_FUZZER)
  target_compile_options(CacheInfoFuzzer PRIVATE -fsanitize=fuzzer,address)
  target_link_options(CacheInfoFuzzer PRIVATE -fsanitize=fuzzer,address)
  target_link_libraries(CacheInfoFuzzer PRIVATE serialize)
endif()

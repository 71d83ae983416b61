# Web requests against a bare libcurl transfer (both from the tests' loopback server), and the
# download cache's SHA-1 against OpenSSL's one-shot function.
vorna_benchmark(WWWBenchmarks FILES Benchmarks/Export/WWWBenchmarks.cpp Tests/Export/TestHttpServer.cpp LIBS serialize CURL::libcurl OpenSSL::Crypto)
target_compile_definitions(WWWBenchmarks PRIVATE VORNA_TEST_HTTP_SERVER="${CMAKE_SOURCE_DIR}/Tests/Export/TestHttpServer.py")

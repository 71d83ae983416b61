# Web requests against the tests' own HTTP server on 127.0.0.1 (Tests/Export/TestHttpServer.py,
# run by Debian's python3); TLS with a certificate the openssl command makes at test time.
vorna_test(WWWTests DIRS Tests/Export FILES Tests/Utilities/LogCapture.cpp LIBS serialize datafolderbuilder)
target_compile_definitions(WWWTests PRIVATE VORNA_TEST_HTTP_SERVER="${CMAKE_SOURCE_DIR}/Tests/Export/TestHttpServer.py")

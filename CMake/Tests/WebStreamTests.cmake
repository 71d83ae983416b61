# Web-stream files and the download stream, on files made by the data-folder
# library's web-stream writer; zlib's CRC-32 is the reference.
find_package(ZLIB REQUIRED)
vorna_test(WebStreamTests DIRS Tests/CommonWebPlugin FILES Tests/Utilities/LogCapture.cpp
           LIBS webstream datafolderbuilder ZLIB::ZLIB)

# Fuzz target of the header and directory parsers. By default a standalone driver runs
# the seeds and a corpus folder, then random mutations for a bounded time (a CTest).
# With clang and -DVORNA_LIBFUZZER=ON it becomes a libFuzzer program instead.
option(VORNA_LIBFUZZER "Build the web-stream parser fuzzer for libFuzzer (clang)" OFF)
if(VORNA_LIBFUZZER AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  target_compile_options(webstream PRIVATE -fsanitize=fuzzer-no-link)
  add_executable(WebStreamParserFuzzer Tests/CommonWebPlugin/Fuzz/WebStreamParserFuzzer.cpp)
  target_compile_options(WebStreamParserFuzzer PRIVATE -fsanitize=fuzzer)
  target_link_options(WebStreamParserFuzzer PRIVATE -fsanitize=fuzzer)
  target_link_libraries(WebStreamParserFuzzer PRIVATE webstream)
else()
  add_executable(WebStreamParserFuzzer Tests/CommonWebPlugin/Fuzz/WebStreamParserFuzzer.cpp
                 Tests/CommonWebPlugin/Fuzz/FuzzDriver.cpp Tools/DataFolderBuilder/WebStreamWriter.cpp)
  target_link_libraries(WebStreamParserFuzzer PRIVATE webstream)
  add_test(NAME WebStreamParserFuzzer
           COMMAND WebStreamParserFuzzer --seconds 10 ${CMAKE_SOURCE_DIR}/Tests/CommonWebPlugin/Fuzz/Corpus)
  vorna_sanitizer_environment(VORNA_FUZZER_TEST_ENV)
  set_tests_properties(WebStreamParserFuzzer PROPERTIES TIMEOUT 120 ENVIRONMENT "${VORNA_FUZZER_TEST_ENV}")
endif()

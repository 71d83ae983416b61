# Web-stream decoding, CRC-32 and feeding against liblzma, zlib and memcpy.
find_package(ZLIB REQUIRED)
vorna_benchmark(WebStreamBenchmarks
  FILES Benchmarks/CommonWebPlugin/WebStreamBenchmark.cpp Tools/DataFolderBuilder/WebStreamWriter.cpp
  LIBS webstream ZLIB::ZLIB)

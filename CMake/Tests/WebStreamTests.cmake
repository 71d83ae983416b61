# Web-stream files and the download stream; zlib's CRC-32 is the reference.
find_package(ZLIB REQUIRED)
vorna_test(WebStreamTests DIRS Tests/CommonWebPlugin FILES Tests/Utilities/LogCapture.cpp
           LIBS webstream ZLIB::ZLIB)

# Serialized files, the persistent manager, the remapper, the awake queue, the
# data-folder builder and the serialized-file fuzz target. A separate executable:
# its global environment owns the one persistent manager. With -DVORNA_LIBFUZZER=ON
# (clang) the libFuzzer binary SerializedFileFuzzer is built as well:
#   build-fuzz/SerializedFileFuzzer -max_total_time=60 <corpus dir>
# (VORNA_FUZZ_SEED_DIR=<corpus dir> PersistentManagerTests writes seed files there.)
vorna_test(PersistentManagerTests DIRS Tests/Serialize/PersistentManager
  FILES Tests/Serialize/PersistentManager/Fuzz/SerializedFileFuzzTarget.cpp LIBS datafolderbuilder serialize)
add_dependencies(PersistentManagerTests DataFolderBuilder)
target_compile_definitions(PersistentManagerTests PRIVATE VORNA_DATA_FOLDER_BUILDER="$<TARGET_FILE:DataFolderBuilder>")
if(VORNA_LIBFUZZER)
  add_executable(SerializedFileFuzzer Tests/Serialize/PersistentManager/Fuzz/SerializedFileFuzzTarget.cpp)
  target_compile_definitions(SerializedFileFuzzer PRIVATE VORNA_SERIALIZED_FILE_LIBFUZZER=1)
  target_compile_options(SerializedFileFuzzer PRIVATE -fsanitize=fuzzer,address)
  target_link_options(SerializedFileFuzzer PRIVATE -fsanitize=fuzzer,address)
  target_link_libraries(SerializedFileFuzzer PRIVATE serialize)
endif()

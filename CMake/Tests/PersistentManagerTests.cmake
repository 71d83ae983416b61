# Serialized files, the persistent manager, the remapper, the awake queue,
# background loading and the data-folder builder. A separate executable: its
# global environment owns the one persistent manager.
vorna_test(PersistentManagerTests DIRS Tests/Serialize/PersistentManager LIBS datafolderbuilder serialize)
add_dependencies(PersistentManagerTests DataFolderBuilder)
target_compile_definitions(PersistentManagerTests PRIVATE VORNA_DATA_FOLDER_BUILDER="$<TARGET_FILE:DataFolderBuilder>")

# The binding tables of the rendering and physics subsystems: their slots in the master table,
# their registration and the order of their classes (no managed runtime: a recording add function).
vorna_test(ScriptBindingsTests DIRS Tests/ExportGenerated FILES Tests/Utilities/LogCapture.cpp LIBS scriptbindings)
target_include_directories(ScriptBindingsTests PRIVATE ${VORNA_GENERATED_DIR})

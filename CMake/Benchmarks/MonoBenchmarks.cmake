# ScriptingInvocation against the runtime's own invoke and an unmanaged thunk, and the
# Update pass of script behaviours against the same calls made directly, on a data folder
# of its own; script-data reads against native transfer templates and memcpy; transform and
# component access from C# against a managed field and the native query; random numbers,
# noise and resource loads from C# against their managed and native peers; strided vertex
# arrays made into managed arrays against memcpy; camera rays through the binding against the
# same unprojection in C#; texture pixels into and out of managed arrays against memcpy and
# temporary render-texture pairs against creating each one; box-against-planes tests from C# against
# a C++ loop, a mesh's vertices into a managed array against memcpy, and Physics.Raycast from C#
# against Bullet's rayTest, a 16 MB ComputeBuffer.SetData from C# against memcpy, a whole
# 513 x 513 TerrainData.SetHeights from C# against a memcpy of the floats; the locked method
# table's cached look-up against the same look-up with the lock held, a 40-method script
# cache against a std::map fill of its names, and NavMesh.CalculatePath with its corners from C#
# against the native search and corner walk; GL.Vertex3 from C# against ImmediateVertex in C++, and
# ParticleSystem.GetParticles from C# against memcpy of the same records; Network.Instantiate from C#
# against NetworkManager::Instantiate; 1,000 GUI events dispatched to 100 script behaviours'
# OnGUI against the bare DoGUI calls of the same behaviours.
set(VORNA_MONO_BENCHMARK_DATA ${CMAKE_BINARY_DIR}/MonoBenchmarkData/Benchmark_Data)
set(VORNA_BENCHMARK_SCRIPTS_DLL ${CMAKE_BINARY_DIR}/Managed/VornaBenchmarks.dll)
vorna_generate_bindings(VORNA_BENCHMARK_PROBE Benchmarks/Mono/BenchmarkProbe.bindings)
vorna_managed_assembly(VornaBenchmarkScripts OUTPUT ${VORNA_BENCHMARK_SCRIPTS_DLL}
  SOURCES ${CMAKE_SOURCE_DIR}/Benchmarks/Mono/BenchmarkScripts.cs ${VORNA_BENCHMARK_PROBE_CS}
  REFERENCES ${VORNA_ENGINE_DLL} DEPENDS VornaEngineAssembly)
vorna_assemble_mono_data_folder(MonoBenchmarkData ${VORNA_MONO_BENCHMARK_DATA}
  ASSEMBLIES ${VORNA_BENCHMARK_SCRIPTS_DLL} DEPENDS VornaBenchmarkScripts)
vorna_benchmark(MonoBenchmarks FILES Benchmarks/Mono/ScriptingInvocationBenchmarks.cpp
  Benchmarks/Mono/MonoBenchmarkRuntime.h Benchmarks/Mono/MonoBenchmarkRuntime.cpp Benchmarks/Mono/FreshPages.h
  Benchmarks/Mono/BehaviourUpdateBenchmarks.cpp Benchmarks/Mono/CoroutineBenchmarks.cpp
  Benchmarks/Mono/FindAllObjectsOfTypeBenchmarks.cpp Benchmarks/Mono/ScriptFieldBenchmarks.cpp
  Benchmarks/Mono/ScriptingTableBenchmarks.cpp
  Benchmarks/Mono/TimeBindingBenchmarks.cpp Benchmarks/Mono/ObjectBindingBenchmarks.cpp
  Benchmarks/Mono/MathBindingBenchmarks.cpp Benchmarks/Mono/ScriptingArrayBenchmarks.cpp
  Benchmarks/Mono/WWWBindingBenchmarks.cpp Benchmarks/Mono/CameraBindingBenchmarks.cpp
  Benchmarks/Mono/TextureBindingBenchmarks.cpp Benchmarks/Mono/MeshBindingBenchmarks.cpp
  Benchmarks/Mono/PhysicsBindingBenchmarks.cpp Benchmarks/Mono/ComputeBindingBenchmarks.cpp
  Benchmarks/Mono/TerrainBindingBenchmarks.cpp Benchmarks/Mono/NavMeshBindingBenchmarks.cpp
  Benchmarks/Mono/ImmediateAndParticleBindingBenchmarks.cpp Benchmarks/Mono/GradientBindingBenchmarks.cpp
  Benchmarks/Mono/NetworkBindingBenchmarks.cpp Benchmarks/Mono/GUIDispatchBindingBenchmarks.cpp
  LIBS scriptbindings navtilewriter camera scripting profiler gfxtestsupport)
target_sources(MonoBenchmarks PRIVATE ${VORNA_BENCHMARK_PROBE_CPP})
target_include_directories(MonoBenchmarks PRIVATE ${VORNA_GENERATED_DIR})
target_compile_definitions(MonoBenchmarks PRIVATE VORNA_MONO_BENCHMARK_DATA="${VORNA_MONO_BENCHMARK_DATA}")
add_dependencies(MonoBenchmarks MonoBenchmarkData)

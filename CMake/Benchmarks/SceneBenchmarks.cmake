# Scene graph: GetPosition walks against the cached matrix, an update pass
# against a plain virtual loop, delayed calls against std::priority_queue.
vorna_benchmark(SceneBenchmarks FILES Benchmarks/Graphics/TransformBenchmarks.cpp
                                      Benchmarks/BaseClasses/BehaviourUpdateListBenchmarks.cpp
                                      Benchmarks/GameCode/DelayedCallManagerBenchmarks.cpp
                LIBS objects)

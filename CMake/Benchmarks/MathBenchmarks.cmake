# Matrix products and point transforms against glm and Eigen (header-only peers), in one run.
find_package(Eigen3 REQUIRED NO_MODULE)
vorna_benchmark(MathBenchmarks FILES Benchmarks/Math/MatrixBenchmarks.cpp LIBS core Eigen3::Eigen)

# Google Benchmark programs; built by CI, run by hand (Benchmarks/run.sh).
find_package(benchmark REQUIRED)

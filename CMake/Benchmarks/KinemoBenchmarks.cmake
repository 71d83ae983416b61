# Kinemo foundation: quaternion and xform math against glm and Eigen, name hashing against zlib,
# arena allocation against malloc and a monotonic resource, blob array reads against memcpy.
find_package(Eigen3 REQUIRED NO_MODULE)
find_package(ZLIB REQUIRED)
vorna_benchmark(KinemoBenchmarks FILES Benchmarks/kinemo/KinemoBenchmarks.cpp LIBS kinemo serialize Eigen3::Eigen ZLIB::ZLIB)

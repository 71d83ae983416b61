# Kinemo foundation: quaternion and xform math against glm and Eigen, name hashing against zlib,
# arena allocation against malloc and a monotonic resource, blob array reads against memcpy; the
# builder's 40-state controller loaded against memcpy of its bytes and a 100-node whole-pose
# conversion against an Eigen Affine3f walk; the humanoid's 92 muscles to rotations and back
# against Eigen in double, a human pose blend against memcpy of one pose, and streamed against
# dense sampling of a 200-curve clip; a 2-layer humanoid's layer blend and root motion against
# sampling its leaves' clips alone, 1,000 3-layer animators stepped serially, on the job
# scheduler and through TBB's parallel_for, and IK with the final pose of 100 humanoids against a
# whole-pose global conversion of their human skeletons; the avatar memory snapshot of a
# locomotion humanoid against memcpy of its bytes.
find_package(Eigen3 REQUIRED NO_MODULE)
find_package(ZLIB REQUIRED)
find_package(TBB REQUIRED)
vorna_benchmark(KinemoBenchmarks FILES Benchmarks/kinemo/KinemoBenchmarks.cpp Benchmarks/kinemo/ControllerAndPoseBenchmarks.cpp
                Benchmarks/kinemo/MuscleBenchmarks.cpp Benchmarks/kinemo/EvaluationBenchmarks.cpp
                Benchmarks/kinemo/FinalPoseBenchmarks.cpp Benchmarks/kinemo/AvatarMemoryCopyBenchmarks.cpp
                LIBS kinemobuilders kinemo serialize Eigen3::Eigen ZLIB::ZLIB TBB::tbb)

# kinemo: the Kinemo runtime's foundation: the allocator interface and its memory adapter, the
# block arena, constant-blob building blocks with their transfer rules, name hashing and the
# quaternion and xform math. Plain structures and free functions; record transfers are header
# templates instantiated by their owners.
vorna_library(kinemo SUBSYSTEM 15.9 DIRS Runtime/kinemo DEPS serialize core)

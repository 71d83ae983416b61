# The Kinemo foundation: allocator adapter, block arena, constant-blob transfers, name hashing
# (checked against zlib) and the quaternion and xform math.
vorna_test(KinemoTests DIRS Tests/kinemo LIBS kinemo serialize ZLIB::ZLIB)

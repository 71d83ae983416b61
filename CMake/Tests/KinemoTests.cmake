# The Kinemo foundation: allocator adapter, block arena, constant-blob transfers, name hashing
# (checked against zlib), the quaternion and xform math, controller and avatar constants (made by
# the Kinemo builders) and the skeleton pose operations.
vorna_test(KinemoTests DIRS Tests/kinemo LIBS kinemobuilders kinemo serialize ZLIB::ZLIB)

# The physics kit layer: the recording back end (exact values), the Bullet back end
# (settled positions with a tolerance) and the scene queries.
vorna_test(PhysXTests DIRS Tests/PhysX LIBS physx)

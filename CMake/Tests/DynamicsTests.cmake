# Subsystem 15: the physics manager and physic materials over the recording and Bullet kits.
vorna_test(DynamicsTests DIRS Tests/Dynamics LIBS physics)

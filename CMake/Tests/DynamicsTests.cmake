# Subsystem 15: the physics manager, physic materials, rigid bodies, colliders, the fixed step
# and constant force over the recording and Bullet kits, on scenes made in code.
vorna_test(DynamicsTests DIRS Tests/Dynamics Tests/Graphics/Heightmap FILES Tests/BaseClasses/SceneTestSupport.cpp LIBS physics)

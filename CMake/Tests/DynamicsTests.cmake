# Subsystem 15: the physics manager, physic materials, rigid bodies, colliders, the fixed step
# constant force and cloth over the recording and Bullet kits, on scenes made in code; the cloth renderer
# against the recording device; the legacy particles' world collider over Bullet.
vorna_test(DynamicsTests DIRS Tests/Dynamics Tests/Graphics/Heightmap FILES Tests/Filters/Misc/ClothRendererTests.cpp Tests/Filters/Particles/WorldParticleColliderTests.cpp Tests/BaseClasses/SceneTestSupport.cpp
  Tests/Misc/ObjectTransferTestSupport.cpp Tests/Utilities/LogCapture.cpp
  LIBS physics terrain particles gfxtestsupport)

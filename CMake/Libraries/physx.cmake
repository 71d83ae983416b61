find_package(PkgConfig REQUIRED)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
# physx: the physics kit layer below the physics and mesh subsystems (numbered 1.6: it links no engine library): the kit's
# SDK, scenes, actors, shapes, materials, reports and queries in our own words, with a
# Bullet back end (one dynamics world per scene) and a recording back end for tests.
# Its memory comes from the allocator the engine hands it, so it needs no engine library.
vorna_library(physx SUBSYSTEM 1.6 DIRS Platform/PhysX PUBLIC_LIBS PkgConfig::BULLET)

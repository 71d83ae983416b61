find_package(PkgConfig REQUIRED)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
# physx: the physics kit layer below the physics subsystem (subsystem 14.5): the kit's
# SDK, scenes, actors, shapes, materials, reports and queries in our own words, with a
# Bullet back end (one dynamics world per scene) and a recording back end for tests.
# Its memory comes from the allocator the engine hands it, so it needs no engine library.
vorna_library(physx SUBSYSTEM 14.5 DIRS Platform/PhysX PUBLIC_LIBS PkgConfig::BULLET)

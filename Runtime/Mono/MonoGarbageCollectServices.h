#pragma once
// The scripting host's side of unloading unused assets: the managed heap's liveness
// walk of the runtime library, the managed class of Object, and the instance IDs and
// wrappers of engine objects. Installed at player start-up; every entry answers "no
// managed references" until the runtime's functions are loaded.
void InstallMonoGarbageCollectServices();

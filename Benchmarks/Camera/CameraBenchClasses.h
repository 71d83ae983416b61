#pragma once
// The classes a camera benchmark's scenes are made of, registered before the object model starts.
#include "Tests/Camera/CameraSceneClasses.h"

inline void RegisterCameraBenchClasses() { RegisterCameraSceneClasses(); }

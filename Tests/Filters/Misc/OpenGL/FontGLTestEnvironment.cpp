// Start-up of the object model with the camera scene's classes and the font and text mesh classes
// for the dynamic font's pictures on the OpenGL device.
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Tests/Camera/CameraSceneClasses.h"
#include "Tests/Utilities/ObjectModelTestEnvironment.h"

namespace
{
void RegisterFontGLTestClasses()
{
    RegisterCameraSceneClasses();
    RegisterFontClass();
    RegisterTextMeshClass();
}

testing::Environment* const s_FontGLEnvironment =
    testing::AddGlobalTestEnvironment(new ObjectModelTestEnvironment(&RegisterFontGLTestClasses));
}  // namespace

#pragma once
// Renderers drawn in flat colours on the desktop OpenGL device on Mesa (surfaceless EGL): a square
// window context with identity projection, view and world matrices (positions are clip
// coordinates), built-in textures, shader parsing and dynamic batching; the objects a case makes,
// destroyed in reverse at its end; the frame read back.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Tests/Camera/ConvexCoverage.h"
#include "Tests/Camera/OpenGL/RemappedStripesMaterial.h"
#include "Tests/GfxDevice/opengl/GLTestDevice.h"

class BuildSettings;
class Material;

class FlatColourGLTest : public testing::Test
{
protected:
    explicit FlatColourGLTest(int frameSize) : size(frameSize) {}
    void SetUp() override;
    void TearDown() override;
    // A material whose one pass draws the colour text (for example "(1, 0, 0, 1)"), both faces.
    Material* MakeMaterial(const char* colour);
    // MakeRemappedStripesMaterial of RemappedStripesMaterial.h, kept until the end of the case.
    Material* MakeRemappedStripesMaterial() { return ::MakeRemappedStripesMaterial(objects); }
    Vorna::GameObject* MakeObject(const char* name);
    // The RGBA frame, bottom row first.
    std::vector<unsigned char> ReadFrame();

    const int size;
    GLTestDevice gl;
    BuildSettings* settings = nullptr;
    std::vector<Object*> objects;
    std::vector<Vorna::GameObject*> made;
};

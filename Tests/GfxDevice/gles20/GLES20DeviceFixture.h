#pragma once
// A GLES20GfxDevice on Mesa's strict ES 2.0 pbuffer context for the scope of a test: the context
// of GLES20TestContext, the probe's capabilities, the device registered as the current one and
// the generated programs of the scope deleted with it. Draw helpers feed the fixed attribute
// locations from client memory.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/gles20/FixedFunctionProgramGLES20.h"
#include "Runtime/GfxDevice/gles20/GLES20CapsProbe.h"
#include "Runtime/GfxDevice/gles20/GLES20GfxDevice.h"
#include "Tests/GfxDevice/Support/ScopedGfxDevice.h"
#include "Tests/GfxDevice/gles20/GLES20TestContext.h"

class GLES20DeviceTest : public ::testing::Test
{
protected:
    enum { kSize = GLES20TestContext::kSize };
    struct Vertex
    {
        float position[3];
        float color[4];
        float normal[3];
        float uv[2];
    };

    void SetUp() override
    {
        if (!m_Context.IsValid())
            GTEST_SKIP() << "Mesa gave no OpenGL ES 2.0 context";
        ProbeGLES20Capabilities(gGraphicsCaps);
        ClearFixedFunctionPrograms();
        m_Device = new GLES20GfxDevice();
        m_Scope = new ScopedGfxDevice(m_Device);
        m_Device->SetViewport(0, 0, kSize, kSize);
    }
    void TearDown() override
    {
        ClearFixedFunctionPrograms();
        delete m_Scope;
        delete m_Device;
        m_Scope = nullptr;
        m_Device = nullptr;
    }

    // No depth test or writes, no culling.
    void DisableDepthAndCulling()
    {
        GfxDepthState off;
        off.depthFunc = kFuncDisabled;
        off.depthWrite = 0;
        m_Device->SetDepthState(m_Device->CreateDepthState(off));
        GfxRasterState noCull;
        noCull.cullMode = kCullOff;
        m_Device->SetRasterState(m_Device->CreateRasterState(noCull));
    }
    // The vertices as attributes 0 (position), 1 (colour), 2 (normal) and 3 to 10 (the same uv).
    void DrawTriangles(const std::vector<Vertex>& vertices)
    {
        const GLES20Functions& gl = gGLES20;
        const GLsizei stride = sizeof(Vertex);
        const char* base = reinterpret_cast<const char*>(vertices.data());
        gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, base + offsetof(Vertex, position));
        gl.glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, base + offsetof(Vertex, color));
        gl.glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, stride, base + offsetof(Vertex, normal));
        for (GLuint unit = 0; unit < 8; ++unit)
            gl.glVertexAttribPointer(3 + unit, 2, GL_FLOAT, GL_FALSE, stride, base + offsetof(Vertex, uv));
        for (GLuint attribute = 0; attribute < 11; ++attribute)
            gl.glEnableVertexAttribArray(attribute);
        m_Device->BeforeDrawCall(false);
        gl.glDrawArrays(GL_TRIANGLES, 0, GLsizei(vertices.size()));
        for (GLuint attribute = 0; attribute < 11; ++attribute)
            gl.glDisableVertexAttribArray(attribute);
    }
    // Two triangles over the rectangle (x0, y0)-(x1, y1) at depth z with one colour and normal.
    static std::vector<Vertex> Quad(float x0, float y0, float x1, float y1, float z, const float color[4])
    {
        std::vector<Vertex> v;
        const float corners[6][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y0}, {x1, y1}, {x0, y1}};
        for (const auto& c : corners)
            v.push_back(Vertex{{c[0], c[1], z}, {color[0], color[1], color[2], color[3]}, {0, 0, 1},
                               {c[0] * 0.5f + 0.5f, c[1] * 0.5f + 0.5f}});
        return v;
    }
    void ReadPixel(int x, int y, unsigned char out[4])
    {
        gGLES20.glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, out);
    }

    GLES20TestContext m_Context;
    GLES20GfxDevice* m_Device = nullptr;
    ScopedGfxDevice* m_Scope = nullptr;
};

#pragma once
// Checks the recorded draws of the sample's level 0 against its reference, for the tests that
// shade each fetched vertex themselves: a draw is the cube's when every vertex's clip position
// lands on the reference's pixels for its world position; each of its vertices on a visible
// face (found from its axis normal) must carry the face's reference colour within 2 per
// channel. Finish expects one such draw and six vertices on each visible face, none on others.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <vector>
#include "Tests/Camera/SampleCubeReference.h"

class SampleCubeFaceCheck
{
public:
    // rowsFromTop: the target keeps its top row first (a back buffer), else its bottom row (a
    // render texture, as on OpenGL).
    SampleCubeFaceCheck(int size, bool rowsFromTop) : m_Size(size), m_RowsFromTop(rowsFromTop)
    {
        const SampleCube::Expected expected = SampleCube::Compute(size, size, false);
        for (size_t i = 0; i < expected.face.size(); ++i)
        {
            const int face = expected.face[i];
            if (expected.judged[i] && face >= 0 && face < 6 && !m_Visible[face])
            {
                m_Visible[face] = true;
                for (int c = 0; c < 3; ++c)
                    m_FaceColor[face][c] = expected.rgb[i * 3 + c];
            }
        }
    }

    int VisibleFaceCount() const { return int(std::count(m_Visible, m_Visible + 6, true)); }

    // Whether a vertex's clip position lands where the reference projects its world position.
    bool OnTheReference(const float world[3], const float clip[4]) const
    {
        const double p[3] = {world[0], world[1], world[2]};
        double pixel[2];
        SampleCube::ProjectToPixels(p, m_Size, m_Size, pixel);
        const double x = (clip[0] / clip[3] + 1.0) * 0.5 * m_Size;
        const double y = (m_RowsFromTop ? 1.0 - clip[1] / clip[3] : 1.0 + clip[1] / clip[3]) * 0.5 * m_Size;
        return clip[3] > 0.0f && std::fabs(x - pixel[0]) < 0.01 && std::fabs(y - pixel[1]) < 0.01;
    }

    // A draw found on the cube: normals (3 floats a vertex) and shaded colours (3 a vertex, 0-1).
    void CheckCubeDraw(const std::vector<float>& normals, const std::vector<float>& colors)
    {
        ++m_CubeDraws;
        for (size_t v = 0; v * 3 < normals.size(); ++v)
        {
            int face = -1;
            for (int axis = 0; axis < 3; ++axis)
                if (std::fabs(normals[v * 3 + size_t(axis)]) > 0.99f)
                    face = axis * 2 + (normals[v * 3 + size_t(axis)] > 0.0f ? 0 : 1);
            ASSERT_GE(face, 0) << "vertex " << v;
            if (!m_Visible[face])
                continue;
            ++m_Checked[face];
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(m_FaceColor[face][c], colors[v * 3 + size_t(c)] * 255.0f, 2.0)
                    << "face " << face << " channel " << c;
        }
    }

    void Finish() const
    {
        EXPECT_EQ(1, m_CubeDraws);
        for (int face = 0; face < 6; ++face)
            EXPECT_EQ(m_Visible[face] ? 6 : 0, m_Checked[face]) << "face " << face;
    }

private:
    int m_Size;
    bool m_RowsFromTop;
    int m_FaceColor[6][3] = {};
    bool m_Visible[6] = {};
    int m_Checked[6] = {};
    int m_CubeDraws = 0;
};

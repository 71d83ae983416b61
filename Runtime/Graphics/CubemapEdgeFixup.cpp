#include "Runtime/Graphics/CubemapEdgeFixup.h"
#include <cmath>
#include "Runtime/Math/Vector3.h"

namespace
{
// The major axis (0, 1, 2) and its sign of each face.
const int kFaceAxis[6] = { 0, 0, 1, 1, 2, 2 };
const float kFaceSign[6] = { 1, -1, 1, -1, 1, -1 };

// Face coordinates (s, t) of a direction on the given face, from the face directions
// +X (1, -t, -s), -X (-1, -t, s), +Y (s, 1, t), -Y (s, -1, -t), +Z (s, -t, 1), -Z (-s, -t, -1).
void FaceCoordinates(int face, const Vector3f& d, float& s, float& t)
{
    const float m = std::fabs(d[kFaceAxis[face]]);
    switch (face)
    {
        case 0: s = -d.z / m; t = -d.y / m; break;
        case 1: s = d.z / m; t = -d.y / m; break;
        case 2: s = d.x / m; t = d.z / m; break;
        case 3: s = d.x / m; t = -d.z / m; break;
        case 4: s = d.x / m; t = -d.y / m; break;
        default: s = -d.x / m; t = -d.y / m; break;
    }
}

int TexelIndex(float c, int size)
{
    int i = int(std::floor((c + 1.0f) * 0.5f * float(size)));
    return i < 0 ? 0 : (i >= size ? size - 1 : i);
}

// The texel of the face that the direction falls into (clamped to the face).
ColorRGBAf& Texel(ColorRGBAf* faces[6], int face, const Vector3f& d, int size)
{
    float s, t;
    FaceCoordinates(face, d, s, t);
    return faces[face][TexelIndex(t, size) * size + TexelIndex(s, size)];
}

ColorRGBAf Average(const ColorRGBAf& a, const ColorRGBAf& b)
{
    return ColorRGBAf((a.r + b.r) * 0.5f, (a.g + b.g) * 0.5f, (a.b + b.b) * 0.5f, (a.a + b.a) * 0.5f);
}

void MoveTowards(ColorRGBAf& texel, const ColorRGBAf& target, float w)
{
    for (int c = 0; c < 4; ++c)
        texel[c] = texel[c] - w * (texel[c] - target[c]);
}
}

void CubemapEdgeFixup(ColorRGBAf* faces[6], int size, int width)
{
    if (size < 1)
        return;
    if (size == 1)
    {
        ColorRGBAf sum;
        for (int f = 0; f < 6; ++f)
            for (int c = 0; c < 4; ++c)
                sum[c] += faces[f][0][c];
        for (int f = 0; f < 6; ++f)
            for (int c = 0; c < 4; ++c)
                faces[f][0][c] = sum[c] / 6.0f;
        return;
    }

    // Corners: the texel of each of the three faces that meet at (+-1, +-1, +-1).
    for (int corner = 0; corner < 8; ++corner)
    {
        const Vector3f d((corner & 1) ? 1.0f : -1.0f, (corner & 2) ? 1.0f : -1.0f, (corner & 4) ? 1.0f : -1.0f);
        ColorRGBAf* texels[3] = { &Texel(faces, d.x > 0 ? 0 : 1, d, size), &Texel(faces, d.y > 0 ? 2 : 3, d, size),
                                  &Texel(faces, d.z > 0 ? 4 : 5, d, size) };
        ColorRGBAf average;
        for (ColorRGBAf* texel : texels)
            for (int c = 0; c < 4; ++c)
                average[c] += (*texel)[c] / 3.0f;
        for (ColorRGBAf* texel : texels)
            *texel = average;
    }

    // Edges: every pair of faces on different axes meets along one edge.
    for (int a = 0; a < 6; ++a)
        for (int b = a + 1; b < 6; ++b)
        {
            const int axisA = kFaceAxis[a], axisB = kFaceAxis[b];
            if (axisA == axisB)
                continue;
            const int along = 3 - axisA - axisB;
            for (int p = 0; p < size; ++p)
            {
                Vector3f d;
                d[axisA] = kFaceSign[a];
                d[axisB] = kFaceSign[b];
                d[along] = (2.0f * p + 1.0f) / float(size) - 1.0f;
                ColorRGBAf& onA = Texel(faces, a, d, size);
                ColorRGBAf& onB = Texel(faces, b, d, size);
                const ColorRGBAf average = Average(onA, onB);
                onA = average;
                onB = average;
                for (int k = 1; k < width; ++k)
                {
                    const float t = float(width - k) / float(width);
                    const float w = t * t * (3.0f - 2.0f * t);
                    // k texels in from the edge: on face a the b axis steps inwards, and the other way round.
                    const float inwards = 1.0f - (2.0f * k + 1.0f) / float(size);
                    Vector3f inA = d, inB = d;
                    inA[axisB] = kFaceSign[b] * inwards;
                    inB[axisA] = kFaceSign[a] * inwards;
                    MoveTowards(Texel(faces, a, inA, size), average, w);
                    MoveTowards(Texel(faces, b, inB, size), average, w);
                }
            }
        }
}

#pragma once
// Per-vertex bone influences as the mesh stores them and the skinning kernels read them.

// Up to four bones per vertex (32 bytes).
struct BoneInfluence
{
    float weight[4] = { 0, 0, 0, 0 };
    int boneIndex[4] = { 0, 0, 0, 0 };

    static const char* GetTypeString() { return "BoneInfluence"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The first two influences of a vertex, renormalised to sum 1 (16 bytes).
struct BoneInfluence2
{
    float weight[2];
    int boneIndex[2];
};

static_assert(sizeof(BoneInfluence) == 32, "the kernels step over 32-byte four-bone entries");
static_assert(sizeof(BoneInfluence2) == 16, "the kernels step over 16-byte two-bone entries");

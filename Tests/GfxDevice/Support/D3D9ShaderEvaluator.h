#pragma once
// Test support: runs shader-model 1-3 token streams (the form the Direct3D 9 layer keeps for its
// shaders) on given inputs and constants, for the instructions the engine's programs, fog
// variants, combiners and generated fixed-function shaders use. Arithmetic is in single
// precision as the API describes it; ps_1_x results are not clamped to the hardware range.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct D3D9ShaderRegisters
{
    float temp[32][4] = {};
    float input[16][4] = {};      // v registers
    float constF[256][4] = {};
    int constI[16][4] = {};
    bool constB[16] = {};
    int address[4] = {};          // a0
    float texture[8][4] = {};     // ps_1_x t registers: the coordinates, then what tex read
    float rastOut[3][4] = {};     // oPos, oFog, oPts
    float attrOut[2][4] = {};     // oD0, oD1
    float output[12][4] = {};     // oT0-oT7, or o0-o11 of vs_3_0
    float colorOut[4][4] = {};    // oC0-oC3 (ps_1_x: r0 at the end)
    float depthOut = 0.0f;
    bool killed = false;          // texkill hit
};

// Samples `sampler` (or texture stage) at `coord` into `out`.
typedef std::function<void(int sampler, const float coord[4], float out[4])> D3D9SampleFn;

// Runs the stream (version token first, end token last). False with a description of the first
// token it cannot run (an instruction outside its set, a register it does not model, a stream
// that ends early); the registers then hold what ran before it.
bool EvaluateD3D9Shader(const std::vector<uint32_t>& tokens, D3D9ShaderRegisters& registers,
                        const D3D9SampleFn& sample = D3D9SampleFn(), std::string* error = nullptr);

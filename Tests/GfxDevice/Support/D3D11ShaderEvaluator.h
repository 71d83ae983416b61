#pragma once
// Test support: runs shader-model 4/5 token programs (a program chunk's data: version, length,
// tokens) on given inputs and constants, for the instructions the Direct3D 11 shader builder and
// the fog patches write: arithmetic, comparisons, bitwise and, conditional moves, sample, discard and return, with saturate,
// negate and absolute-value modifiers, swizzles, masks and immediates. Declarations and custom
// data are walked past by their lengths. Registers hold 32-bit patterns; comparisons write
// all-ones or zero.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct D3D11ShaderRegisters
{
    typedef std::array<float, 4> Vector;
    Vector temp[64] = {};
    Vector input[32] = {};
    Vector output[32] = {};
    std::vector<Vector> constantBuffers[14];  // slot -> vectors
    bool discarded = false;
};

// Samples resource `resource` with sampler `sampler` at `coord` into `out`.
typedef std::function<void(int resource, int sampler, const float coord[4], float out[4])> D3D11SampleFn;

// Runs the program to its return. False with a description of the first token it cannot run (an
// opcode or operand outside its set, a register or constant out of range, a program that ends
// early); the registers then hold what ran before it.
bool EvaluateD3D11Shader(const std::vector<uint32_t>& program, D3D11ShaderRegisters& registers,
                         const D3D11SampleFn& sample = D3D11SampleFn(), std::string* error = nullptr);

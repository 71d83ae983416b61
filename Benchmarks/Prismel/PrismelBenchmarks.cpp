// Parse and build of a generated 100 KB shader on the null device, against the flex scanner
// alone over the same text (both in bytes per second).
#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include "External/prismel/Library/PrismelParseState.h"
#include "External/prismel/Library/ShaderParser.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/null/NullGfxDevice.h"
#include "PrismelParser.hpp"

namespace
{
// Properties, then subshaders of fixed-function passes with state, material, fog, stages and
// a program block, until the text is at least 100 KB.
const std::string& GeneratedShader()
{
    // The text is built on the first call and kept for the life of the process, so both benchmarks
    // work on the same bytes and the reference stays valid.
    static std::string text;
    if (!text.empty())
        return text;
    text = "Shader \"Bench/Generated\" {\nProperties {\n";
    char line[256];
    for (int i = 0; i < 40; ++i)
    {
        // The numbers give 80 distinct property names. The longest pair of lines, at i = 39, has
        // 91 characters and fits the buffer.
        std::snprintf(line, sizeof(line), " _Color%d (\"Colour %d\", Color) = (1, 0.5, 0.25, 1)\n _Range%d (\"Range\", Range (0, 4)) = 1.5\n", i, i, i);
        text += line;
    }
    text += "}\n";
    // The size is checked only between whole subshaders, so the braces always balance and the text
    // overshoots 100 KB by less than one subshader.
    for (int s = 0; text.size() < 100 * 1024; ++s)
    {
        std::snprintf(line, sizeof(line), "SubShader { Tags { \"Queue\" = \"Geometry\" \"Tag%d\" = \"V\" } LOD %d\n", s, s);
        text += line;
        for (int p = 0; p < 4; ++p)
        {
            std::snprintf(line, sizeof(line),
                          " Pass { Name \"P%d\" ZWrite Off ZTest LEqual Cull Back Blend SrcAlpha OneMinusSrcAlpha\n", p);
            text += line;
            // This part needs no numbers and is longer than the line buffer, so it is appended
            // directly. Its block comment has two openings and two closings: a scanner that did
            // not nest comments would stop at the first closing and pass the rest on as tokens.
            text += "  Material { Diffuse [_Color1] Ambient (1, 1, 1, 1) Shininess 0.7 } Lighting On\n"
                    "  Fog { Mode Linear Range 1, 100 Color (0.5, 0.5, 0.5, 1) } AlphaTest Greater [_Range2]\n"
                    "  /* a comment with /* nesting */ inside */ // and a line comment\n"
                    "  SetTexture [_MainTex] { ConstantColor [_Color3] combine texture * primary double, texture alpha * constant }\n"
                    "  SetTexture [_Detail] { combine previous lerp(texture) constant }\n }\n";
        }
        text += "}\n";
    }
    text += "Fallback Off\n}\n";
    return text;
}

void BM_ParseAndBuild(benchmark::State& state)
{
    NullGfxDevice device;
    // The global device points at a local object, so it must be reset to null before this function
    // returns.
    SetGfxDevice(&device);
    const std::string& text = GeneratedShader();
    for (auto _ : state)
    {
        ShaderErrorList errors;
        Prismel::IntShader* shader = Prismel::ParseShader(text.data(), text.size(), false, nullptr, errors, kGfxDeviceKindNull);
        if (shader == nullptr)
        {
            state.SkipWithError("the generated shader did not build");
            // After SkipWithError the loop has to be left by hand, and there is no shader to
            // delete.
            break;
        }
        // The delete is inside the timed loop, so the result covers parse, build and destruction.
        VORNA_DELETE(shader, kMemShader);
    }
    SetGfxDevice(nullptr);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParseAndBuild)->Unit(benchmark::kMillisecond);

void BM_ScannerOnly(benchmark::State& state)
{
    const std::string& text = GeneratedShader();
    for (auto _ : state)
    {
        // The scan runs between the begin and end calls for token texts, and each iteration opens
        // and closes its own pair.
        Prismel::BeginTokenTexts();
        PrismelScanBegin(text.data(), text.size());
        int tokens = 0;
        // The scanner returns 0 at the end of the text, which ends the loop.
        for (int token = PrismelLex(); token > 0; token = PrismelLex())
        {
            // These tokens carry a text in prismellval. No parser runs here to take it over, so
            // the loop frees it before the next token overwrites the value.
            if (token == TOK_IDENTIFIER || token == TOK_STRING || token == TOK_PROPERTYREF)
                Prismel::FreeTokenText(prismellval.text);
            ++tokens;
        }
        PrismelScanEnd();
        Prismel::EndTokenTexts();
        benchmark::DoNotOptimize(tokens);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ScannerOnly)->Unit(benchmark::kMillisecond);
}

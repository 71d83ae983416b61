#pragma once
// The texture-sheet animation: the frame over lifetime on a grid of tiles.
#include "Runtime/Graphics/ParticleSystem/Modules/ParticleSystemModule.h"

class UVModule : public ParticleSystemModule
{
public:
    UVModule()
        : ParticleSystemModule(false),
          tilesX(1),
          tilesY(1),
          animationType(0),
          rowIndex(0),
          cycles(1.0f),
          randomRow(true)
    {
    }

    // animationType into 0..1, tiles at least 1, cycles a whole number of at least 1, rowIndex into
    // 0..tilesY-1, frameOverTime.scalar into 0..1 (rebuilt).
    void CheckConsistency()
    {
        animationType = animationType < 0 ? 0 : (animationType > 1 ? 1 : animationType);
        tilesX = tilesX > 1 ? tilesX : 1;
        tilesY = tilesY > 1 ? tilesY : 1;
        const float whole = float(int(cycles));
        cycles = whole > 1.0f ? whole : 1.0f;
        rowIndex = rowIndex < 0 ? 0 : (rowIndex > tilesY - 1 ? tilesY - 1 : rowIndex);
        const float s = frameOverTime.GetScalar();
        frameOverTime.SetScalar(s < 0.0f ? 0.0f : (s > 1.0f ? 1.0f : s));
        frameOverTime.Rebuild();
    }
    int GetAnimationType() const { return animationType; }
    int GetRowIndex() const { return rowIndex; }
    float GetCycles() const { return cycles; }
    int GetTilesX() const { return tilesX; }
    int GetTilesY() const { return tilesY; }
    MinMaxCurve& GetFrameOverTime() { return frameOverTime; }
    void SetTiles(int x, int y) { tilesX = x; tilesY = y; }
    void SetAnimation(int type, int row, float cycleCount, bool random)
    {
        animationType = type;
        rowIndex = row;
        cycles = cycleCount;
        randomRow = random;
    }
    // The position in the tile sequence (0..1) of particles [from, to) (render time).
    void Update(const ParticleSystemParticles& ps, float* frames, size_t from, size_t to) const;

    // Stored after the module base: "frameOverTime" (MinMaxCurve), "tilesX", "tilesY", "animationType", "rowIndex"
    // (int), "cycles" (float), "randomRow" (bool), aligned to 4.
    static const char* GetTypeString() { return "UVModule"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(frameOverTime, "frameOverTime");
        transfer.Transfer(tilesX, "tilesX");
        transfer.Transfer(tilesY, "tilesY");
        transfer.Transfer(animationType, "animationType");
        transfer.Transfer(rowIndex, "rowIndex");
        transfer.Transfer(cycles, "cycles");
        transfer.Transfer(randomRow, "randomRow");
        transfer.Align();
    }

private:
    MinMaxCurve frameOverTime;
    int tilesX;
    int tilesY;
    int animationType;
    int rowIndex;
    float cycles;
    bool randomRow;
};

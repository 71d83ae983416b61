#pragma once
// Occlusion data fixtures described for the writer: one tile of two cells, two tiles of four
// cells with a static and a scene-controlled portal, and a corridor of 220 cells.
#include <cstdint>
#include <vector>

#include "Tests/Camera/Occlusion/Support/OcclusionDataWriter.h"

// World and tile [0, 10]^3; cells split by the explicit plane x = 4 (leaf 0 below, leaf 1
// above); rows: leaf 0 sees objects 0 and 1, leaf 1 sees object 2; three objects with bounds.
OcclusionDataDesc OneTileTwoCellsFixture();
// World [0, 20] x [0, 10]^2 split at x = 10 into two portal tiles, each split at y = 5 into two
// cells (one object each, with bounds). Tile 0: a static portal from cell 0 to cell 1 (the
// plane y = 5, facing y), a scene-controlled portal (portal index 0) from cell 1 to tile 1's
// cell 1. Tile t has identity t. Four objects, one portal.
OcclusionDataDesc TwoTilesFourCellsFixture();
// The same with the wall's portal over x 9 ... 10 only and cell boxes that are the cells' own
// halves (y 0 ... 5 and 5 ... 10 of each tile): a wall at y = 5 over x 0 ... 9 with a gap beside it.
OcclusionDataDesc WallWithANarrowPortal();
// The same with visibility rows: leaf 0 of each tile sees objects 0 and 3, leaf 1 all four.
OcclusionDataDesc TwoTilesFourCellsWithRowsFixture();
// A corridor [0, 220] x [0, 1]^2 of 220 unit cells along x by explicit planes; cell k (x in
// [k, k + 1)) has row k, which sees objects k - 1, k and k + 1. leafOfCell gives each cell's leaf.
OcclusionDataDesc CorridorFixture(std::vector<uint32_t>* leafOfCell = nullptr);
enum { kCorridorCells = 220, kCorridorCoarseSize = 10 };
// The same corridor as one portal tile: cell c has objects c k ... c k + k - 1 (k objects per
// cell, spread along its x) and a portal to cell c + 1 at x = c + 1; a coarse graph of 22 cells
// (ten fine cells each) for the second pass.
OcclusionDataDesc PortalCorridorFixture(uint32_t objectsPerCell = 1);

#pragma once
// Installs the reproduction log into the frame loop, engine start-up and clean-up, and gives
// it the device layer's reference-rasteriser flag; the web streams consult it (start-up, main thread).
void InstallPlayerReproductionServices();

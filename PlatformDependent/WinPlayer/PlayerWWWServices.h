#pragma once
// Textures for the scripts' web requests: new Texture2D objects and the image decoders.
void InstallPlayerWWWServices();

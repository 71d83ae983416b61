# d3d11: the Direct3D 11 interfaces as a recording layer of our own (numbered 1.6: it links only the
# Win32 stand-in for its types, DXGI and module map): the device, its immediate context, buffers and
# textures with CPU bytes, views, states and queries, and the DXGI device, adapter, factory and swap
# chain; tests configure levels, the adapter, multisample answers and scripted results. Shader
# creation checks container checksums with OpenSSL's MD5 block transform (core's CryptoLibrary).
vorna_library(d3d11 SUBSYSTEM 1.6 DIRS Platform/D3D11 DEPS win32 core)

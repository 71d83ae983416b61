# d3d9: the Direct3D 9 interfaces as a recording layer of our own (numbered 1.6: it links only the
# Win32 stand-in for its types and module map): the runtime object, the device, surfaces and
# queries record every call; tests configure adapters, Check* answers and scripted results.
vorna_library(d3d9 SUBSYSTEM 1.6 DIRS Platform/D3D9 DEPS win32)

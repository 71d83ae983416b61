// The 86 memory labels in their fixed order (index 0-85). Each entry becomes
// kMem<Name> (index i) and kMem<Name>Temp (index i + 87). Keep the order: the
// indices are part of the exported interface.
#define VORNA_MEMORY_LABELS(DO) \
  DO(Default) DO(Permanent) DO(NewDelete) DO(MallocFree) DO(Thread) DO(PVS) DO(Manager) \
  DO(DynamicGeometry) DO(VertexData) DO(ImmediateGeometry) DO(Geometry) DO(BatchedGeometry) \
  DO(Particles) DO(Texture) DO(Shader) DO(TextureCache) DO(GfxDevice) DO(GfxThread) \
  DO(Animation) DO(Audio) DO(AudioData) DO(AudioProcessing) DO(FMOD) DO(Font) DO(Physics) \
  DO(Serialization) DO(IO) DO(IO2) DO(ThreadStack) DO(TextAsset) DO(GarbageCollector) \
  DO(GLib) DO(GLibImage) DO(Mono) DO(MonoCode) DO(BaseObject) DO(Resource) DO(Renderer) \
  DO(Transform) DO(File) DO(TempOverflow) DO(Network) DO(WebCam) DO(Profiler) \
  DO(MemoryProfiler) DO(MemoryProfilerString) DO(Skinning) DO(Terrain) DO(Shadow) DO(STL) \
  DO(String) DO(StaticString) DO(DynamicArray) DO(UTF16String) DO(Utility) DO(Curl) \
  DO(PoolAlloc) DO(Navigation) DO(AssetServerCache) DO(TypeTree) DO(ScriptManager) \
  DO(Substance) DO(EditorGui) DO(EditorUtility) DO(VersionControl) DO(UndoBuffer) \
  DO(AssetDatabase) DO(PreviewImage) DO(FBXImporter) DO(WiiDefault1) DO(WiiDefault2) \
  DO(WiiRVLAux1) DO(WiiRVLAux2) DO(WiiRenderTexture) DO(WiiStrapReminder) DO(WiiHBM) \
  DO(WiiMovie) DO(WiiInput) DO(WiiNand) DO(WiiVI) DO(WiiSkinning) DO(WiiPThreads) \
  DO(PS3VideoMemory) DO(PS3RingBuffers) DO(PS3RSXBuffers) DO(PS3DelayedRelease)

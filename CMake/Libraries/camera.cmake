# camera: subsystem 12 (cameras, renderers and the render pipeline). So far the LOD group
# with its manager, the renderer-bounds seam, the LOD utility, the base renderer and the
# intermediate renderers with their pool, the render manager's camera lists and the camera,
# the Renderer component with Pipeline, the scene visibility structure and camera culling, the mesh filter and mesh renderer,
# the render-loop dispatch and the forward render loop, the skinned mesh renderer, the line and trail renderers.
vorna_library(camera SUBSYSTEM 12
  DIRS Runtime/Camera
  FILES Runtime/Utilities/LODUtility.h Runtime/Utilities/LODUtility.cpp
        Runtime/Filters/Renderer.h Runtime/Filters/Renderer.cpp Runtime/Filters/Pipeline.h Runtime/Filters/Pipeline.cpp
        Runtime/Filters/MeshRenderer.h Runtime/Filters/MeshRenderer.cpp Runtime/Filters/MeshRendererBatching.cpp Runtime/Filters/MeshFilter.h Runtime/Filters/MeshFilter.cpp
        Runtime/Filters/SkinnedMeshRenderer.h Runtime/Filters/SkinnedMeshRenderer.cpp Runtime/Filters/RendererScratch.h
        Runtime/Filters/LineBuilder.h Runtime/Filters/LineBuilder.cpp Runtime/Filters/LineRenderer.h Runtime/Filters/LineRenderer.cpp
        Runtime/Filters/TrailRenderer.h Runtime/Filters/TrailRenderer.cpp
  DEPS occlusion meshes shaders graphics gfx scripting input player serialize objects core)

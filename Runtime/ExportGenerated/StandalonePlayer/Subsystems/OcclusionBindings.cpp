// The bodies of VornaEngine.OcclusionArea and OcclusionPortal.
#include "GraphicsBindings.gen.h"

// Passes an occlusion area's centre and size, and a portal's open flag, between scripts and the
// native objects. Vectors travel through reference parameters; the flag is a byte, and any
// non-zero value opens the portal.
void OcclusionArea_INTERNAL_get_center(OcclusionArea& self, Vector3f& value) { value = self.GetCenter(); }
void OcclusionArea_INTERNAL_set_center(OcclusionArea& self, const Vector3f& value) { self.SetCenter(value); }
void OcclusionArea_INTERNAL_get_size(OcclusionArea& self, Vector3f& value) { value = self.GetSize(); }
void OcclusionArea_INTERNAL_set_size(OcclusionArea& self, const Vector3f& value) { self.SetSize(value); }

mono_byte OcclusionPortal_get_open(OcclusionPortal& self) { return self.GetOpen(); }
void OcclusionPortal_set_open(OcclusionPortal& self, mono_byte value) { self.SetOpen(value != 0); }

// The bodies of VornaEngine.Projector, Skybox and LensFlare. Projector and skybox setters store
// the value as it comes (no range check, nobody told); the flare's setters re-submit a
// registered flare to the flare manager, and a disabled one sends all of it when it is enabled.
#include "GraphicsBindings.gen.h"

float Projector_get_nearClipPlane(Projector& self) { return self.GetNearClipPlane(); }
void Projector_set_nearClipPlane(Projector& self, float value) { self.SetNearClipPlane(value); }
float Projector_get_farClipPlane(Projector& self) { return self.GetFarClipPlane(); }
void Projector_set_farClipPlane(Projector& self, float value) { self.SetFarClipPlane(value); }
float Projector_get_fieldOfView(Projector& self) { return self.GetFieldOfView(); }
void Projector_set_fieldOfView(Projector& self, float value) { self.SetFieldOfView(value); }
float Projector_get_aspectRatio(Projector& self) { return self.GetAspectRatio(); }
void Projector_set_aspectRatio(Projector& self, float value) { self.SetAspectRatio(value); }
mono_byte Projector_get_orthographic(Projector& self) { return self.GetOrthographic(); }
void Projector_set_orthographic(Projector& self, mono_byte value) { self.SetOrthographic(value != 0); }
float Projector_get_orthographicSize(Projector& self) { return self.GetOrthographicSize(); }
void Projector_set_orthographicSize(Projector& self, float value) { self.SetOrthographicSize(value); }
int32_t Projector_get_ignoreLayers(Projector& self) { return int32_t(self.GetIgnoreLayers()); }
void Projector_set_ignoreLayers(Projector& self, int32_t value) { self.SetIgnoreLayers(UInt32(value)); }
Material* Projector_get_material(Projector& self) { return self.GetMaterial(); }
void Projector_set_material(Projector& self, int32_t value) { self.SetMaterialInstanceID(value); }

Material* Skybox_get_material(Skybox& self) { return self.GetMaterial(); }
void Skybox_set_material(Skybox& self, Material* value) { self.SetMaterial(value); }

Flare* LensFlare_get_flare(LensFlare& self) { return self.GetFlarePtr(); }
void LensFlare_set_flare(LensFlare& self, Flare* value) { self.SetFlare(value); }
float LensFlare_get_brightness(LensFlare& self) { return self.GetBrightness(); }
void LensFlare_set_brightness(LensFlare& self, float value) { self.SetBrightness(value); }
void LensFlare_INTERNAL_get_color(LensFlare& self, ColorRGBAf& value) { value = self.GetColor(); }
void LensFlare_INTERNAL_set_color(LensFlare& self, const ColorRGBAf& value) { self.SetColor(value); }

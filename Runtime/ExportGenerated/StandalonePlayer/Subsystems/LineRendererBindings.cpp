// The bodies of VornaEngine.TrailRenderer and LineRenderer. The trail's setters only store;
// the line's widths and colours also mark its bounds changed.
#include "GraphicsBindings.gen.h"

float TrailRenderer_get_time(TrailRenderer& self) { return self.GetTime(); }
void TrailRenderer_set_time(TrailRenderer& self, float value) { self.SetTime(value); }
float TrailRenderer_get_startWidth(TrailRenderer& self) { return self.GetStartWidth(); }
void TrailRenderer_set_startWidth(TrailRenderer& self, float value) { self.SetStartWidth(value); }
float TrailRenderer_get_endWidth(TrailRenderer& self) { return self.GetEndWidth(); }
void TrailRenderer_set_endWidth(TrailRenderer& self, float value) { self.SetEndWidth(value); }
mono_byte TrailRenderer_get_autodestruct(TrailRenderer& self) { return self.GetAutodestruct(); }
void TrailRenderer_set_autodestruct(TrailRenderer& self, mono_byte value) { self.SetAutodestruct(value != 0); }

void LineRenderer_INTERNAL_CALL_SetWidth(LineRenderer& self, float start, float end)
{
    self.SetWidth(start, end);
    self.BoundsChanged();
}

void LineRenderer_INTERNAL_CALL_SetColors(LineRenderer& self, const ColorRGBAf& start, const ColorRGBAf& end)
{
    self.SetColors(PackedColor32(start), PackedColor32(end));
}

void LineRenderer_INTERNAL_CALL_SetVertexCount(LineRenderer& self, int32_t count) { self.SetVertexCount(count); }

void LineRenderer_INTERNAL_CALL_SetPosition(LineRenderer& self, int32_t index, const Vector3f& position)
{
    self.SetPosition(index, position);
}

mono_byte LineRenderer_get_useWorldSpace(LineRenderer& self) { return self.GetUseWorldSpace(); }
void LineRenderer_set_useWorldSpace(LineRenderer& self, mono_byte value) { self.SetUseWorldSpace(value != 0); }

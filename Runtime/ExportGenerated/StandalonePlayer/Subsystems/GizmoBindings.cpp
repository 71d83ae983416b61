// The bodies of VornaEngine.Gizmos' internal calls. The player draws no gizmos; the generated
// entry points make the main-thread check.
#include "GizmoBindings.gen.h"

void Gizmos_INTERNAL_CALL_DrawLine(const Vector3f&, const Vector3f&) {}
void Gizmos_INTERNAL_CALL_DrawWireSphere(const Vector3f&, float) {}
void Gizmos_INTERNAL_CALL_DrawSphere(const Vector3f&, float) {}
void Gizmos_INTERNAL_CALL_DrawWireCube(const Vector3f&, const Vector3f&) {}
void Gizmos_INTERNAL_CALL_DrawCube(const Vector3f&, const Vector3f&) {}
void Gizmos_INTERNAL_CALL_DrawIcon(const Vector3f&, ICallString, mono_byte) {}
void Gizmos_INTERNAL_CALL_DrawGUITexture(const Rectf&, Texture*, int32_t, int32_t, int32_t, int32_t, Material*) {}
void Gizmos_INTERNAL_CALL_DrawFrustum(const Vector3f&, float, float, float, float) {}
void Gizmos_INTERNAL_get_color(ColorRGBAf& value) { value = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f); }
void Gizmos_INTERNAL_set_color(const ColorRGBAf&) {}
void Gizmos_INTERNAL_get_matrix(Matrix4x4f& value) { value.SetIdentity(); }
void Gizmos_INTERNAL_set_matrix(const Matrix4x4f&) {}

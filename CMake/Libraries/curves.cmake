# curves: the keyframe curve (float, position and rotation keys with their evaluation caches,
# key editing and the "AnimationCurve" stored form), the curve utilities and a clip's curve records
# (rotation, position or scale, and float curves with their paths). A small library below the
# scripting host: script fields, meshes' compressed clip records, audio roll-off and
# particle modules use the curve, none of which may link the animation subsystem.
vorna_library(curves SUBSYSTEM 3.5
  FILES Runtime/Animation/AnimationCurve.h Runtime/Animation/AnimationCurve.cpp
        Runtime/Animation/CurveUtility.h Runtime/Animation/CurveUtility.cpp
        Runtime/Animation/QuaternionCurve.h Runtime/Animation/Vector3Curve.h Runtime/Animation/FloatCurve.h
  DEPS serialize objects core)

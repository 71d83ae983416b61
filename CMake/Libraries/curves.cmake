# curves: the keyframe curve (float, position and rotation keys with their evaluation caches,
# key editing and the "AnimationCurve" stored form) and the curve utilities. A small library
# below the scripting host: script fields, meshes' compressed clip records, audio roll-off and
# particle modules use the curve, none of which may link the animation subsystem.
vorna_library(curves SUBSYSTEM 3.5
  FILES Runtime/Animation/AnimationCurve.h Runtime/Animation/AnimationCurve.cpp
        Runtime/Animation/CurveUtility.h Runtime/Animation/CurveUtility.cpp
  DEPS serialize core)

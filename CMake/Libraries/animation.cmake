# animation: subsystem 16, animation clips and legacy animation: the Motion base with its users,
# the AnimationClip asset (curves, events, range, its muscle constant in a block arena of its
# own, the version-3 stored form with compressed rotation curves) and the clip's answers to the
# scripting host; animation states with their events, the legacy curve binder and the sampling
# of a clip on a game object. The keyframe curves and the clip's curve records are the curves library's.
vorna_library(animation SUBSYSTEM 16
  DIRS Runtime/Animation
  EXCLUDE Runtime/Animation/AnimationCurve.h Runtime/Animation/AnimationCurve.cpp
          Runtime/Animation/CurveUtility.h Runtime/Animation/CurveUtility.cpp
          Runtime/Animation/QuaternionCurve.h Runtime/Animation/Vector3Curve.h Runtime/Animation/FloatCurve.h
  DEPS kinemo curves camera meshes shaders scripting input player serialize objects core)

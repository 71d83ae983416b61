#pragma once
// The 107 entries of CommonScriptingClasses, in table order. Namespace "VornaEngine"
// unless given. Each entry is SC(kind, field, namespace, class, method). Kinds:
//   CLASS        class through the type table, logging "Unable to find type %s.%s"
//   CLASS_QUIET  class through the type table, no message (may be null)
//   METHOD       method of any parameter count, logging "Unable to find method %s in %s"
//   METHOD_QUIET method, no message (may be null)
//   ENGINE_CLASS class of the engine image, logging the engine-class message
//   SPECIAL      filled by its own rule (System.Enum, float[])
//   UNUSED       never filled
#define COMMON_SCRIPTING_CLASS_LIST \
    SC(CLASS, monoBehaviour, "VornaEngine", "MonoBehaviour", "") \
    SC(CLASS, component, "VornaEngine", "Component", "") \
    SC(CLASS, scriptableObject, "VornaEngine", "ScriptableObject", "") \
    SC(CLASS, vector2, "VornaEngine", "Vector2", "") \
    SC(CLASS, vector3, "VornaEngine", "Vector3", "") \
    SC(CLASS, vector4, "VornaEngine", "Vector4", "") \
    SC(CLASS, rect, "VornaEngine", "Rect", "") \
    SC(CLASS, rectOffset, "VornaEngine", "RectOffset", "") \
    SC(CLASS, quaternion, "VornaEngine", "Quaternion", "") \
    SC(CLASS, matrix4x4, "VornaEngine", "Matrix4x4", "") \
    SC(CLASS, bounds, "VornaEngine", "Bounds", "") \
    SC(CLASS, resolution, "VornaEngine", "Resolution", "") \
    SC(CLASS, particle, "VornaEngine", "Particle", "") \
    SC(CLASS, color, "VornaEngine", "Color", "") \
    SC(CLASS, color32, "VornaEngine", "Color32", "") \
    SC(CLASS_QUIET, raycastHit, "VornaEngine", "RaycastHit", "") \
    SC(CLASS_QUIET, animationState, "VornaEngine", "AnimationState", "") \
    SC(CLASS_QUIET, collider, "VornaEngine", "Collider", "") \
    SC(CLASS, camera, "VornaEngine", "Camera", "") \
    SC(CLASS, renderTexture, "VornaEngine", "RenderTexture", "") \
    SC(CLASS, layerMask, "VornaEngine", "LayerMask", "") \
    SC(CLASS, serializeField, "VornaEngine", "SerializeField", "") \
    SC(SPECIAL, enumClass, "", "", "") \
    SC(CLASS_QUIET, iEnumerator, "System.Collections", "IEnumerator", "") \
    SC(CLASS_QUIET, systemObject, "System", "Object", "") \
    SC(CLASS_QUIET, uInt16, "System", "UInt16", "") \
    SC(CLASS_QUIET, uInt32, "System", "UInt32", "") \
    SC(CLASS_QUIET, int16, "System", "Int16", "") \
    SC(CLASS_QUIET, multicastDelegate, "System", "MulticastDelegate", "") \
    SC(CLASS_QUIET, byteClass, "System", "Byte", "") \
    SC(CLASS_QUIET, int32, "System", "Int32", "") \
    SC(CLASS_QUIET, string, "System", "String", "") \
    SC(CLASS_QUIET, floatSingle, "System", "Single", "") \
    SC(CLASS_QUIET, floatDouble, "System", "Double", "") \
    SC(CLASS, waitForSeconds, "VornaEngine", "WaitForSeconds", "") \
    SC(CLASS, waitForFixedUpdate, "VornaEngine", "WaitForFixedUpdate", "") \
    SC(CLASS, waitForEndOfFrame, "VornaEngine", "WaitForEndOfFrame", "") \
    SC(CLASS, characterInfo, "VornaEngine", "CharacterInfo", "") \
    SC(METHOD, fontInvokeFontTextureRebuildCallback, "VornaEngine", "Font", "InvokeFontTextureRebuildCallback_Internal") \
    SC(CLASS, assetBundleCreateRequest, "VornaEngine", "AssetBundleCreateRequest", "") \
    SC(CLASS_QUIET, www, "VornaEngine", "WWW", "") \
    SC(UNUSED, unused0, "", "", "") \
    SC(CLASS_QUIET, mesh, "VornaEngine", "Mesh", "") \
    SC(CLASS, coroutine, "VornaEngine", "Coroutine", "") \
    SC(CLASS_QUIET, collision, "VornaEngine", "Collision", "") \
    SC(CLASS_QUIET, contactPoint, "VornaEngine", "ContactPoint", "") \
    SC(CLASS_QUIET, controllerColliderHit, "VornaEngine", "ControllerColliderHit", "") \
    SC(CLASS, event, "VornaEngine", "Event", "") \
    SC(CLASS, object, "VornaEngine", "Object", "") \
    SC(ENGINE_CLASS, hideInInspector, "VornaEngine", "HideInInspector", "") \
    SC(ENGINE_CLASS, serializePrivateVariables, "VornaEngine", "SerializePrivateVariables", "") \
    SC(CLASS_QUIET, rpc, "VornaEngine", "RPC", "") \
    SC(CLASS_QUIET, hostData, "VornaEngine", "HostData", "") \
    SC(CLASS_QUIET, bitStream, "VornaEngine", "BitStream", "") \
    SC(CLASS_QUIET, networkPlayer, "VornaEngine", "NetworkPlayer", "") \
    SC(CLASS_QUIET, networkViewID, "VornaEngine", "NetworkViewID", "") \
    SC(CLASS_QUIET, networkMessageInfo, "VornaEngine", "NetworkMessageInfo", "") \
    SC(CLASS, guiStyle, "VornaEngine", "GUIStyle", "") \
    SC(CLASS, animationCurve, "VornaEngine", "AnimationCurve", "") \
    SC(CLASS, keyframe, "VornaEngine", "Keyframe", "") \
    SC(CLASS, boneWeight, "VornaEngine", "BoneWeight", "") \
    SC(METHOD, invokeMember, "VornaEngine", "SetupCoroutine", "InvokeMember") \
    SC(METHOD, invokeStatic, "VornaEngine", "SetupCoroutine", "InvokeStatic") \
    SC(METHOD, getRequiredComponents, "VornaEngine", "AttributeHelperEngine", "GetRequiredComponents") \
    SC(METHOD, checkIsEditorScript, "VornaEngine", "AttributeHelperEngine", "CheckIsEditorScript") \
    SC(METHOD, extractStackTrace, "VornaEngine", "StackTraceUtility", "ExtractStackTrace") \
    SC(METHOD, extractStringFromExceptionInternal, "VornaEngine", "StackTraceUtility", "ExtractStringFromExceptionInternal") \
    SC(METHOD, postprocessStacktrace, "VornaEngine", "StackTraceUtility", "PostprocessStacktrace") \
    SC(METHOD, callLogCallback, "VornaEngine", "Application", "CallLogCallback") \
    SC(METHOD, iEnumeratorMoveNext, "System.Collections", "IEnumerator", "MoveNext") \
    SC(METHOD_QUIET, iEnumeratorCurrent, "System.Collections", "IEnumerator", "get_Current") \
    SC(METHOD_QUIET, iDisposableDispose, "System", "IDisposable", "Dispose") \
    SC(METHOD, beginGUI, "VornaEngine", "GUIUtility", "BeginGUI") \
    SC(METHOD, endGUI, "VornaEngine", "GUIUtility", "EndGUI") \
    SC(METHOD, callGUIWindowDelegate, "VornaEngine", "GUI", "CallWindowDelegate") \
    SC(METHOD_QUIET, cullAllTerrains, "VornaEngine", "Terrain", "CullAllTerrains") \
    SC(METHOD_QUIET, cullAllTerrainsShadowCaster, "VornaEngine", "Terrain", "CullAllTerrainsShadowCaster") \
    SC(CLASS_QUIET, detailPrototype, "VornaEngine", "DetailPrototype", "") \
    SC(CLASS_QUIET, treePrototype, "VornaEngine", "TreePrototype", "") \
    SC(CLASS_QUIET, treeInstance, "VornaEngine", "TreeInstance", "") \
    SC(CLASS_QUIET, splatPrototype, "VornaEngine", "SplatPrototype", "") \
    SC(CLASS, animationEvent, "VornaEngine", "AnimationEvent", "") \
    SC(CLASS, assetBundleRequest, "VornaEngine", "AssetBundleRequest", "") \
    SC(CLASS, asyncOperation, "VornaEngine", "AsyncOperation", "") \
    SC(CLASS, cacheIndex, "VornaEngine", "CacheIndex", "") \
    SC(CLASS_QUIET, cachedFile, "VornaEngine", "CachedFile", "") \
    SC(CLASS, guiEvent, "VornaEngine", "Event", "") \
    SC(CLASS_QUIET, imageEffectOpaque, "VornaEngine", "ImageEffectOpaque", "") \
    SC(UNUSED, unused1, "", "", "") \
    SC(UNUSED, unused2, "", "", "") \
    SC(UNUSED, unused3, "", "", "") \
    SC(CLASS_QUIET, imageEffectTransformsToLDR, "VornaEngine", "ImageEffectTransformsToLDR", "") \
    SC(METHOD, makeMasterEventCurrent, "VornaEngine", "Event", "Internal_MakeMasterEventCurrent") \
    SC(METHOD, doSendMouseEvents, "VornaEngine", "SendMouseEvents", "DoSendMouseEvents") \
    SC(CLASS, gradient, "VornaEngine", "Gradient", "") \
    SC(CLASS, gradientColorKey, "VornaEngine", "GradientColorKey", "") \
    SC(CLASS, gradientAlphaKey, "VornaEngine", "GradientAlphaKey", "") \
    SC(UNUSED, unused4, "", "", "") \
    SC(UNUSED, unused5, "", "", "") \
    SC(UNUSED, unused6, "", "", "") \
    SC(UNUSED, unused7, "", "", "") \
    SC(CLASS_QUIET, proceduralPropertyDescription, "VornaEngine", "ProceduralPropertyDescription", "") \
    SC(CLASS, animatorStateInfo, "VornaEngine", "AnimatorStateInfo", "") \
    SC(CLASS, animatorTransitionInfo, "VornaEngine", "AnimatorTransitionInfo", "") \
    SC(CLASS, animationInfo, "VornaEngine", "AnimationInfo", "") \
    SC(SPECIAL, floatSingleArray, "", "", "") \
    SC(CLASS, webCamDevice, "VornaEngine", "WebCamDevice", "")

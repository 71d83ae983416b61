/*
 * Keeps the class hierarchy in one macro table and expands it into compile-time constants. Code
 * that needs something per class passes a four-argument macro as DO, and the table calls it once
 * for each row with the ID, name, super class ID and abstract flag. Here two such macros run over
 * it, one making the CLASS_ constants and one counting the rows; each is undefined right after use
 * so that the next expansion can bring its own. A class added to the table therefore reaches both
 * results without further edits, but the maximum ID is written by hand.
 */
#pragma once
// The engine's class table. Class IDs, names and places in the hierarchy are
// stored in serialized files and type trees: they never change.
//   DO(class ID, name, super class ID (-1 for the root), abstract)
#define VORNA_CLASS_TABLE(DO) \
  DO(0, Object, -1, 1) \
  DO(1, GameObject, 18, 0) \
  DO(2, Component, 18, 0) \
  DO(3, LevelGameManager, 9, 1) \
  DO(4, Transform, 2, 0) \
  DO(5, TimeManager, 6, 0) \
  DO(6, GlobalGameManager, 9, 1) \
  DO(8, Behaviour, 2, 1) \
  DO(9, GameManager, 0, 1) \
  DO(11, AudioManager, 6, 0) \
  DO(12, ParticleAnimator, 2, 0) \
  DO(13, InputManager, 6, 0) \
  DO(15, EllipsoidParticleEmitter, 88, 0) \
  DO(17, Pipeline, 2, 0) \
  DO(18, EditorExtension, 0, 0) \
  DO(20, Camera, 8, 0) \
  DO(21, Material, 130, 0) \
  DO(23, MeshRenderer, 25, 0) \
  DO(25, Renderer, 2, 1) \
  DO(26, ParticleRenderer, 25, 0) \
  DO(27, Texture, 130, 1) \
  DO(28, Texture2D, 27, 0) \
  DO(29, SceneSettings, 3, 0) \
  DO(30, RenderManager, 6, 0) \
  DO(33, MeshFilter, 2, 0) \
  DO(41, OcclusionPortal, 2, 0) \
  DO(43, Mesh, 130, 0) \
  DO(45, Skybox, 8, 0) \
  DO(47, QualitySettings, 6, 0) \
  DO(48, Shader, 49, 0) \
  DO(49, TextAsset, 130, 0) \
  DO(54, Rigidbody, 2, 0) \
  DO(55, PhysicsManager, 6, 0) \
  DO(56, Collider, 2, 1) \
  DO(57, Joint, 2, 1) \
  DO(59, HingeJoint, 57, 0) \
  DO(64, MeshCollider, 56, 0) \
  DO(65, BoxCollider, 56, 0) \
  DO(71, AnimationManager, 6, 0) \
  DO(72, ComputeShader, 130, 0) \
  DO(74, AnimationClip, 207, 0) \
  DO(75, ConstantForce, 8, 0) \
  DO(76, WorldParticleCollider, 2, 0) \
  DO(78, TagManager, 6, 0) \
  DO(81, AudioListener, 180, 0) \
  DO(82, AudioSource, 180, 0) \
  DO(83, AudioClip, 130, 0) \
  DO(84, RenderTexture, 27, 0) \
  DO(87, MeshParticleEmitter, 88, 0) \
  DO(88, ParticleEmitter, 2, 1) \
  DO(89, Cubemap, 28, 0) \
  DO(90, Avatar, 130, 0) \
  DO(91, AnimatorController, 93, 0) \
  DO(92, GUILayer, 8, 0) \
  DO(93, RuntimeAnimatorController, 130, 0) \
  DO(94, ScriptMapper, 6, 0) \
  DO(95, Animator, 8, 0) \
  DO(96, TrailRenderer, 25, 0) \
  DO(98, DelayedCallManager, 6, 0) \
  DO(102, TextMesh, 2, 0) \
  DO(104, RenderSettings, 3, 0) \
  DO(108, Light, 8, 0) \
  DO(109, CGProgram, 49, 0) \
  DO(111, Animation, 8, 0) \
  DO(114, MonoBehaviour, 8, 0) \
  DO(115, MonoScript, 49, 0) \
  DO(116, MonoManager, 6, 0) \
  DO(117, Texture3D, 27, 0) \
  DO(119, Projector, 8, 0) \
  DO(120, LineRenderer, 25, 0) \
  DO(121, Flare, 130, 0) \
  DO(122, Halo, 8, 0) \
  DO(123, LensFlare, 8, 0) \
  DO(124, FlareLayer, 8, 0) \
  DO(125, HaloLayer, 8, 0) \
  DO(126, NavMeshLayers, 6, 0) \
  DO(127, HaloManager, 3, 0) \
  DO(128, Font, 130, 0) \
  DO(129, PlayerSettings, 6, 0) \
  DO(130, NamedObject, 18, 1) \
  DO(131, GUITexture, 133, 0) \
  DO(132, GUIText, 133, 0) \
  DO(133, GUIElement, 8, 1) \
  DO(134, PhysicMaterial, 130, 0) \
  DO(135, SphereCollider, 56, 0) \
  DO(136, CapsuleCollider, 56, 0) \
  DO(137, SkinnedMeshRenderer, 25, 0) \
  DO(138, FixedJoint, 57, 0) \
  DO(140, RaycastCollider, 56, 0) \
  DO(141, BuildSettings, 6, 0) \
  DO(142, AssetBundle, 130, 0) \
  DO(143, CharacterController, 56, 0) \
  DO(144, CharacterJoint, 57, 0) \
  DO(145, SpringJoint, 57, 0) \
  DO(146, WheelCollider, 56, 0) \
  DO(147, ResourceManager, 6, 0) \
  DO(148, NetworkView, 8, 0) \
  DO(149, NetworkManager, 6, 0) \
  DO(150, PreloadData, 130, 0) \
  DO(152, MovieTexture, 27, 0) \
  DO(153, ConfigurableJoint, 57, 0) \
  DO(154, TerrainCollider, 56, 0) \
  DO(155, MasterServerInterface, 6, 0) \
  DO(156, TerrainData, 130, 0) \
  DO(157, LightmapSettings, 3, 0) \
  DO(158, WebCamTexture, 27, 0) \
  DO(160, InteractiveCloth, 183, 0) \
  DO(161, ClothRenderer, 25, 0) \
  DO(163, SkinnedCloth, 183, 0) \
  DO(164, AudioReverbFilter, 181, 0) \
  DO(165, AudioHighPassFilter, 181, 0) \
  DO(166, AudioChorusFilter, 181, 0) \
  DO(167, AudioReverbZone, 8, 0) \
  DO(168, AudioEchoFilter, 181, 0) \
  DO(169, AudioLowPassFilter, 181, 0) \
  DO(170, AudioDistortionFilter, 181, 0) \
  DO(180, AudioBehaviour, 8, 1) \
  DO(181, AudioFilter, 8, 1) \
  DO(182, WindZone, 8, 0) \
  DO(183, Cloth, 8, 1) \
  DO(184, SubstanceArchive, 130, 0) \
  DO(185, ProceduralMaterial, 21, 0) \
  DO(186, ProceduralTexture, 27, 0) \
  DO(191, OffMeshLink, 2, 0) \
  DO(192, OcclusionArea, 2, 0) \
  DO(193, Tree, 2, 0) \
  DO(194, NavMesh, 130, 0) \
  DO(195, NavMeshAgent, 8, 0) \
  DO(196, NavMeshSettings, 3, 0) \
  DO(197, LightProbes, 130, 0) \
  DO(198, ParticleSystem, 2, 0) \
  DO(199, ParticleSystemRenderer, 25, 0) \
  DO(205, LODGroup, 2, 0) \
  DO(207, Motion, 130, 1) \
  DO(208, NavMeshObstacle, 8, 0) \
  DO(220, LightProbeGroup, 8, 0)

// CLASS_<Name>: the class ID of each registered class.
enum ClassIDType
{
    // The same -1 stands in the table as the super class of Object, the only row without a base,
    // so it must not be given to a class.
    CLASS_Undefined = -1,
#define VORNA_CLASS_ENUM(id, name, super, abstract) CLASS_##name = id,
    // DO(4, Transform, 2, 0) becomes CLASS_Transform = 4; the last two arguments are dropped. The
    // values are explicit, so the order of rows does not matter here. A repeated name fails to
    // compile, but a repeated ID does not: it gives two names to one value.
    VORNA_CLASS_TABLE(VORNA_CLASS_ENUM)
#undef VORNA_CLASS_ENUM
};

// Number of classes of the table and one more than the highest class ID.
enum
{
#define VORNA_CLASS_COUNT(id, name, super, abstract) +1
    // The leading 0 turns the expansion into a sum, 0 +1 +1 and so on, with one +1 per row. IDs
    // have gaps (7, 10 and 14 are unused), so this count is lower than the maximum below and
    // cannot size an array indexed by class ID.
    kRegisteredClassCount = 0 VORNA_CLASS_TABLE(VORNA_CLASS_COUNT),
#undef VORNA_CLASS_COUNT
    // The highest row is LightProbeGroup with 220, hence 221. A row with a higher ID needs this
    // number raised too.
    kPlayerMaximumClassID = 221
};
// Pastes the token, so ClassID(Camera) is CLASS_Camera, or 20. The argument has to be the bare
// class name, not a variable, and a name that the table lacks fails to compile.
#define ClassID(name) CLASS_##name

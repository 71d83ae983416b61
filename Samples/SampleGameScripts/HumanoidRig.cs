using System.Collections.Generic;
using VornaEngine;

// The transforms of the showcase's humanoid avatar (the data-folder tool's "humanoidAvatar": the
// 24 body bones below the animated object, named and placed as the avatar's default pose, which
// stands the body upright along +y with the hips 1 above the object, and three phalanges of each
// finger below each hand), each body bone marked by a small cube, and the Animator that plays the
// controller through the avatar on the object.
public static class HumanoidRig
{
    struct Bone
    {
        public string name;
        public int parent;  // index into kBones, -1 for the animated object
        public float x, y, z;
        public Bone(string name, int parent, float x, float y, float z)
        {
            this.name = name;
            this.parent = parent;
            this.x = x;
            this.y = y;
            this.z = z;
        }
    }

    static readonly Bone[] kBones = {
        new Bone("Hips", -1, 0, 1, 0),            new Bone("LeftUpperLeg", 0, -0.1f, -0.05f, 0),
        new Bone("RightUpperLeg", 0, 0.1f, -0.05f, 0), new Bone("LeftLowerLeg", 1, 0, -0.45f, 0),
        new Bone("RightLowerLeg", 2, 0, -0.45f, 0), new Bone("LeftFoot", 3, 0, -0.42f, 0),
        new Bone("RightFoot", 4, 0, -0.42f, 0),    new Bone("Spine", 0, 0, 0.12f, 0),
        new Bone("Chest", 7, 0, 0.15f, 0),          new Bone("Neck", 8, 0, 0.25f, 0),
        new Bone("Head", 9, 0, 0.1f, 0),            new Bone("LeftShoulder", 8, -0.05f, 0.2f, 0),
        new Bone("RightShoulder", 8, 0.05f, 0.2f, 0), new Bone("LeftUpperArm", 11, -0.12f, 0, 0),
        new Bone("RightUpperArm", 12, 0.12f, 0, 0), new Bone("LeftLowerArm", 13, -0.28f, 0, 0),
        new Bone("RightLowerArm", 14, 0.28f, 0, 0), new Bone("LeftHand", 15, -0.25f, 0, 0),
        new Bone("RightHand", 16, 0.25f, 0, 0),     new Bone("LeftToes", 5, 0, -0.05f, 0.12f),
        new Bone("RightToes", 6, 0, -0.05f, 0.12f), new Bone("LeftEye", 10, -0.03f, 0.06f, 0.08f),
        new Bone("RightEye", 10, 0.03f, 0.06f, 0.08f), new Bone("Jaw", 10, 0, -0.03f, 0.06f),
    };

    static readonly string[] kFingers = { "Thumb", "Index", "Middle", "Ring", "Little" };

    // Builds the bones below owner (by name in the result) and adds the Animator, never culled.
    public static Dictionary<string, Transform> Build(GameObject owner, Avatar avatar, RuntimeAnimatorController controller,
                                                      Mesh marker, Material material, bool applyRootMotion)
    {
        Dictionary<string, Transform> bones = new Dictionary<string, Transform>();
        Transform[] made = new Transform[kBones.Length];
        for (int i = 0; i < kBones.Length; ++i)
        {
            Bone b = kBones[i];
            GameObject bone = new GameObject(b.name);
            made[i] = bone.transform;
            made[i].parent = b.parent < 0 ? owner.transform : made[b.parent];
            made[i].localPosition = new Vector3(b.x, b.y, b.z);
            made[i].localRotation = Quaternion.identity;
            bones[b.name] = made[i];
            if (marker != null)
            {
                GameObject cube = new GameObject(b.name + " Marker");
                cube.transform.parent = made[i];
                cube.transform.localPosition = new Vector3(0, 0, 0);
                cube.transform.localScale = new Vector3(0.06f, 0.06f, 0.06f);
                cube.AddComponent<MeshFilter>().sharedMesh = marker;
                cube.AddComponent<MeshRenderer>().sharedMaterial = material;
            }
        }
        for (int side = 0; side < 2; ++side)
            for (int f = 0; f < kFingers.Length; ++f)
            {
                Transform parent = bones[side == 0 ? "LeftHand" : "RightHand"];
                for (int p = 0; p < 3; ++p)
                {
                    GameObject phalanx = new GameObject((side == 0 ? "Left" : "Right") + kFingers[f] + (p + 1));
                    phalanx.transform.parent = parent;
                    float dx = (side == 0 ? -1 : 1) * (p == 0 ? 0.08f : 0.03f);
                    phalanx.transform.localPosition = new Vector3(dx, 0, 0.02f * (f - 2));
                    phalanx.transform.localRotation = Quaternion.identity;
                    parent = phalanx.transform;
                }
            }
        Animator animator = owner.AddComponent<Animator>();
        animator.cullingMode = 0;
        animator.applyRootMotion = applyRootMotion;
        animator.avatar = avatar;
        animator.runtimeAnimatorController = controller;
        return bones;
    }
}

using System;
using System.Collections.Generic;
using VornaEngine;

namespace VornaTests
{
    // ---- field selection
    public struct UserValue { public int a; }
    public enum ByteEnum : byte { A, B, C }
    public enum IntEnum { X, Y, Z }
    public enum LongEnum : long { L }
    public enum ShortEnum : short { S }

    public class FieldSelection : MonoBehaviour
    {
        public int publicInt = 1;
        [SerializeField] private float privateSerialized = 2;
        private int privatePlain = 3;
        protected int familyPlain = 4;
        internal int assemblyPlain = 5;
        protected internal int familyOrAssembly = 6;
        public static int staticField = 7;
        public readonly int initOnly = 8;
        [SerializeField] public static int staticSerialized = 9;
        [SerializeField] private readonly int initOnlySerialized = 10;
        [NonSerialized] public int notSerialized = 11;
        [NonSerialized, SerializeField] private int notSerializedWithAttribute = 12;
        public const int constant = 13;
        public long int64; public uint uint32; public short int16; public char character; public sbyte signedByte;
        public object anyObject; public int[,] twoDimensional; public UserValue userValue;
        public Action callback; public SelfNested selfNested;
        public LongEnum longEnum;
        public int last = 14;
        public float Sum() { return privateSerialized + privatePlain + familyPlain + assemblyPlain + familyOrAssembly + initOnlySerialized + notSerializedWithAttribute; }
    }

    [Serializable] public class SelfNested { public int value = 1; public SelfNested self; }

    [SerializePrivateVariables]
    public class PrivateVariables : MonoBehaviour
    {
        private int hidden = 1;
        protected float family = 2;
        private static int shared = 3;
        public int Sum() { return hidden + shared; }
    }

    public class BaseFields : MonoBehaviour { public int baseValue = 1; }
    public class DerivedFields : BaseFields { public int derivedValue = 2; }

    [Serializable] public class Level9 { public int deepest = 9; }
    [Serializable] public class Level8 { public int before = 8; public Level9 next; public int after = 80; }
    [Serializable] public class Level7 { public Level8 next; }
    [Serializable] public class Level6 { public Level7 next; }
    [Serializable] public class Level5 { public Level6 next; }
    [Serializable] public class Level4 { public Level5 next; }
    [Serializable] public class Level3 { public Level4 next; }
    [Serializable] public class Level2 { public Level3 next; }
    [Serializable] public class Level1 { public Level2 next; }
    public class DeepNesting : MonoBehaviour { public Level1 next; public int tail = 1; }

    public class NotSerializableClass { public int value; }
    public class NotSerializableField : MonoBehaviour { public NotSerializableClass plain; public int after = 1; }

    // ---- kinds and bytes
    public class BoolField : MonoBehaviour { public bool value = true; }
    public class Color32Field : MonoBehaviour { public Color32 value; }
    public class LayerMaskField : MonoBehaviour { public LayerMask value; }
    public class MatrixField : MonoBehaviour { public Matrix4x4 value; }
    public class IntArrayField : MonoBehaviour { public int[] values = { 7, 8, 9 }; }
    public class BoolArrayField : MonoBehaviour { public bool[] values = { true, false, true }; }

    public class ValueKinds : MonoBehaviour
    {
        public bool flag; public byte octet; public int integer; public float single; public double real; public string text;
        public Vector2 v2; public Vector3 v3; public Vector4 v4; public Rect rect; public Quaternion rotation;
        public Matrix4x4 matrix; public Bounds bounds; public Color color; public Color32 color32; public LayerMask mask;
        public ByteEnum byteEnum; public IntEnum intEnum; public RectOffset offset;
        public GameObject target; public Texture2D texture;
        public int[] ints; public float[] floats; public byte[] bytes; public bool[] flags; public string[] texts;
        public Vector3[] points; public Color32[] colors32; public LayerMask[] masks; public Matrix4x4[] matrices;
        public ByteEnum[] byteEnums; public IntEnum[] intEnums; public RectOffset[] offsets; public GameObject[] targets;
        public List<int> intList; public List<string> textList;
        public Item[] items; public List<Item> itemList;
        public Item nested;

        // A distinct value in every field (references to the two given objects).
        public void Fill(GameObject go, Texture2D tex)
        {
            flag = true; octet = 200; integer = -123456; single = 1.5f; real = -2.25; text = "h\u00e9llo";
            v2 = new Vector2(1, 2); v3 = new Vector3(3, 4, 5); v4 = new Vector4(6, 7, 8, 9);
            rect = new Rect(10, 11, 12, 13); rotation = new Quaternion(0.5f, 0.25f, 0.125f, 1);
            matrix = new Matrix4x4 { m00 = 1, m10 = 2, m20 = 3, m30 = 4, m01 = 5, m11 = 6, m21 = 7, m31 = 8,
                                     m02 = 9, m12 = 10, m22 = 11, m32 = 12, m03 = 13, m13 = 14, m23 = 15, m33 = 16 };
            bounds = new Bounds(new Vector3(1, 2, 3), new Vector3(8, 6, 4)); color = new Color(0.1f, 0.2f, 0.3f, 0.4f);
            color32 = new Color32 { r = 1, g = 2, b = 3, a = 4 }; mask.value = 0x12345678;
            byteEnum = ByteEnum.C; intEnum = IntEnum.Z; offset = new RectOffset { left = 1, right = 2, top = 3, bottom = 4 };
            target = go; texture = tex;
            ints = new int[] { 1, -2, 3 }; floats = new float[] { 0.5f, 1.5f }; bytes = new byte[] { 1, 2, 3, 4, 5 };
            flags = new bool[] { true, false, true }; texts = new string[] { "a", null, "ccc" };
            points = new Vector3[] { new Vector3(1, 2, 3), new Vector3(4, 5, 6) };
            colors32 = new Color32[] { new Color32 { r = 9, g = 8, b = 7, a = 6 } };
            masks = new LayerMask[2]; masks[0].value = 3; masks[1].value = -1;
            matrices = new Matrix4x4[] { matrix };
            byteEnums = new ByteEnum[] { ByteEnum.B, ByteEnum.C }; intEnums = new IntEnum[] { IntEnum.Y };
            offsets = new RectOffset[] { new RectOffset { left = 5, right = 6, top = 7, bottom = 8 }, null };
            targets = new GameObject[] { go, null };
            intList = new List<int> { 4, 5, 6, 7 }; textList = new List<string> { "x", "yy" };
            items = new Item[] { new Item { value = 1, label = "one" }, new Item { value = 2, label = "two" } };
            itemList = new List<Item> { new Item { value = 3, label = "three" } };
            nested = new Item { value = 42, label = "nested" };
        }
    }

    [Serializable] public class Item { public int value = -1; public string label; }

    public class StringField : MonoBehaviour { public string text; public string[] texts; }
    public class ReferenceField : MonoBehaviour { public GameObject target; public Texture2D texture; }
    public class CurveField : MonoBehaviour { public AnimationCurve curve; public int after = 1; public Gradient gradient; }
    public class StyleField : MonoBehaviour { public GUIStyle style; public GUIStyle[] styles = new GUIStyle[2]; public int after = 1; }
    public class ListFields : MonoBehaviour
    {
        public List<int> ints; public List<Vector3> points; public List<Item> items;
        // Lists of the given counts (items with the given capacity; values 0, 1, 2 ...).
        public void Fill(int pointCount, int itemCount, int itemCapacity)
        {
            points = new List<Vector3>();
            for (int i = 0; i < pointCount; ++i) points.Add(new Vector3(i, i, i));
            items = new List<Item>(itemCapacity);
            for (int i = 0; i < itemCount; ++i) items.Add(new Item { value = i, label = "item" + i });
        }
        public int ItemCapacity() { return items.Capacity; }
    }
    public class LeftOutArrays : MonoBehaviour
    {
        public double[] doubles; public Bounds[] boxes; public AnimationCurve[] curves; public int[][] jagged;
        public ShortEnum[] shortEnums; public int last = 1;
    }
    public class ObjectArrayField : MonoBehaviour { public Item[] items = new Item[2]; }
    [Serializable] public class SelfArray { public int value = 1; public SelfArray[] children = new SelfArray[1]; }
    public class SelfArrayField : MonoBehaviour { public SelfArray root; }
    public class OtherScript : MonoBehaviour { public int other = 5; }
    public class NoFields : MonoBehaviour {}
    public class LongNamedReference : MonoBehaviour { public AVeryLongScriptClassNameThatKeepsGoingOnAndOnPastEveryBufferTheTransferMightHaveSetAsideForTheTypeNameOfAReferenceAndStillSomeMoreCharactersToReachTwoHundredXAndThenAFewMoreWordsSoThatTheNameIsTwoHund reference; }
    public class AVeryLongScriptClassNameThatKeepsGoingOnAndOnPastEveryBufferTheTransferMightHaveSetAsideForTheTypeNameOfAReferenceAndStillSomeMoreCharactersToReachTwoHundredXAndThenAFewMoreWordsSoThatTheNameIsTwoHund : MonoBehaviour {}
}

namespace VornaTests
{
    // ---- scenes written by the data-folder writer
    public class SceneScript : MonoBehaviour
    {
        public float speed = 1;
        public bool flag;
        public string label = "default";
        public GameObject target;
        public Color32 tint;
        public int untouched = 77;
    }
}

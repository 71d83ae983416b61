#pragma once
// DataFolderBuilder: writes a player data folder ("mainData", "level%d",
// "sharedassets%d.assets" and the built-in resource file "Resources/vorna default resources")
// from a small text description, with objects made by the class registry and written by
// SerializedFileWriter.
//
// Description, one statement per line ('#' starts a comment):
//   file <name> [version=<5..9>] [endian=little|big] [typetrees=yes|no] [bundle=<path>]
//                                             -- with bundle=, the file's objects are the one
//                                                serialized file <name> (a bundle prefix: "CAB",
//                                                "CustomAssetBundle" or "BuildPlayer-") of a stored
//                                                asset-bundle file written to <path> below the
//                                                output folder; its object 1 is the AssetBundle
//   asset "name" <label>                      -- in a bundle's file: the bundle lists the labelled
//                                                object under the name (the first is its main
//                                                asset), to be loaded with every other object of
//                                                the file (its preload table)
//   object <pathID> <ClassName> [<label>]     -- an object of the last file
//   set <field> <value>                       -- a number, true/false, or "text" for strings
//   ref <field> <label>                       -- a reference field pointing at a labelled object
//   add <field> "text"                        -- appends a string to an array of strings
//   fill <filler>                             -- fills the object through a registered filler
//                                                (RegisterDataFolderFiller; the tool registers
//                                                "cube": a Mesh becomes a unit cube;
//                                                "cursorPattern": a 32 x 32 cursor picture;
//                                                "gameSkinTexture": the game skin's picture of
//                                                the texture's name, GameSkinTextureFiller.h;
//                                                "diffuseShader": the built-in diffuse shader;
//                                                "depthTextureShader" and
//                                                "depthNormalTextureShader": the built-in depth
//                                                texture shaders;
//                                                "softCookie": the built-in spot cookie;
//                                                "proceduralQuadPackage" and
//                                                "proceduralQuadMaterial": a procedural
//                                                package and material, ProceduralQuadFiller.h;
//                                                "skinnedStrip": a Mesh becomes a unit strip
//                                                skinned to two bones, with bind poses;
//                                                "animationClip": a one-second clip with position
//                                                and rotation curves, an event and a streamed
//                                                muscle constant, AnimationClipFiller.h;
//                                                "locomotionController": a controller takes the
//                                                3-layer, 40-state constant and its names,
//                                                AnimatorControllerFiller.h;
//                                                "idleSwayClip", "moveSwayClip" and
//                                                "swayController": two looping generic clips
//                                                moving "Box" in x and the controller of their
//                                                two states with a transition on "Go" (the
//                                                sample's animated rig), AnimationClipFiller.h
//                                                and AnimatorControllerFiller.h;
//                                                "blendTreeController": a 1D blend of those two
//                                                clips; "humanoidStepClip" and
//                                                "humanoidStepController": a humanoid clip
//                                                moving the body and bending a knee, and the
//                                                controller that plays it once, same files;
//                                                "humanoidAvatar", "genericAvatar" and
//                                                "boxAvatar": an Avatar takes the builder's
//                                                humanoid (with hands), generic rig or rig of
//                                                the root and "Box", AvatarFiller.h;
//                                                "wallOcclusion": a SceneSettings takes the
//                                                baked occlusion data of a wall with a gap;
//                                                "showcaseWallOcclusion", "showcaseLightProbes",
//                                                "showcaseLightmap", "showcaseCubemap",
//                                                "showcaseFlareAtlas" and "showcaseFlare": the
//                                                sample's showcase level's, ShowcaseFillers.h;
//                                                "terrainSine129" and the other terrain and
//                                                splat-texture fillers, TerrainFiller.h;
//                                                "navSampleWalk": the sample's navigation
//                                                mesh, NavMeshFiller.h;
//                                                "movieClip": a MovieTexture takes a one-second
//                                                Theora clip, MovieClipFiller.h;
//                                                "splatFirstPassShader" and
//                                                "splatAddPassShader": the terrain's built-in
//                                                splat pass shaders, SplatShaderFiller.h)
//   add <field> <label>                       -- appends a reference to an array of references
//                                                (or a record to an array of records of
//                                                references: the label's first, the rest null)
//   entry <field> "key" <label>               -- appends the pair (key, reference) to a map of
//                                                strings to references (a resource container),
//                                                or (reference, key) to a map of references to
//                                                strings (the script mapper's shader names), or
//                                                (GUID of 32 hex digits, reference) to a map of
//                                                GUIDs to references (the network manager's prefabs)
//   entry <field> "key" <n1> <n2> ...         -- appends the pair (key, value) to a map of strings
//                                                to values of that many numeric fields (a
//                                                material's colour: r g b a)
//   component <label>                         -- appends the labelled component to the component
//                                                list of the last object, a game object (the
//                                                component's own "ref m_GameObject" links it back)
//   awake                                     -- awakens the object as a load from disk does (a
//                                                script asset then finds its class, so that a
//                                                behaviour referencing it next takes its fields)
// A behaviour's script fields are set by their names once its "m_Script" is set (first:
// a behaviour read back without a script while the world plays warns that it is missing)
// ("set speed 2.5", "set enabled true", "ref target player", "set items.Array.data.value 3"
// is not settable); the runtime with the script's assembly must be running.
// <field> is a dotted path below the object's root ("m_Ref", "m_Data.Array.size" is not settable);
// a path with spaces comes in double quotes (set "orthographic size" 1).
#include <string>
#include <vector>

struct DataFolderStatement;
class Object;

class DataFolderBuilder
{
public:
    // Parses a description; false with a message ("line N: ...") in error.
    bool Parse(const std::string& text, std::string& error);
    // Writes every file into folder (which must exist); false with a message in error.
    bool Build(const std::string& folder, std::string& error) const;
    // Called once every described object is made, before any field is set: a running engine
    // takes back what the described managers took when they were made (the manager slots
    // are given back by Build itself).
    void SetObjectsMadeCallback(void (*callback)()) { m_ObjectsMade = callback; }
    // Called once every described field is set and before any file is written, with every
    // described object: the tool derives the build's own settings from what the data holds.
    typedef void ObjectsFilledCallback(const std::vector<Object*>& objects);
    void SetObjectsFilledCallback(ObjectsFilledCallback* callback) { m_ObjectsFilled = callback; }
    // Fills a bundle file's AssetBundle object (the engine's class lies above this writer): its
    // assets by name and instance ID, in the described order, and the file's other objects.
    // False with a message in error.
    typedef bool BundleFillCallback(Object& bundle, const std::vector<std::pair<std::string, int> >& assets,
                                    const std::vector<int>& preload, std::string& error);
    void SetBundleFillCallback(BundleFillCallback* callback) { m_BundleFill = callback; }

    struct Field
    {
        std::string path;
        std::string value;
        bool isReference;
        int line;
        bool isAppend = false;
        bool isAwake = false;
        bool isFill = false;
        bool isComponent = false;
        bool isEntry = false;
        std::string key = std::string(); // the entry's key, without its quotes
        std::vector<std::string> numbers = std::vector<std::string>(); // an entry's value fields
    };
    struct ObjectDesc
    {
        int pathID;
        int classID;
        std::string label;
        std::vector<Field> fields;
        int line;
    };
    struct FileDesc
    {
        std::string name;
        unsigned version = 9;
        bool bigEndian = false;
        bool typeTrees = true;
        std::string bundlePath;  // empty: a data-folder file
        std::vector<std::pair<std::string, std::string> > bundleAssets;  // (name, label)
        std::vector<ObjectDesc> objects;
    };
    const std::vector<FileDesc>& GetFiles() const { return m_Files; }

private:
    std::vector<FileDesc> m_Files;
    void (*m_ObjectsMade)() = nullptr;
    ObjectsFilledCallback* m_ObjectsFilled = nullptr;
    BundleFillCallback* m_BundleFill = nullptr;
};

// True for "mainData", "level<N>", "sharedassets<N>.assets" and "Resources/vorna default resources".
bool IsDataFolderFileName(const std::string& name);

// A filler gives an object content no "set" can (false with a message in error). Registered
// before parsing; main thread.
class Object;
typedef bool (*DataFolderFiller)(Object& object, std::string& error);
void RegisterDataFolderFiller(const char* name, DataFolderFiller filler);

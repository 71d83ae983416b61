/*
 * Checks how an InputManager's axes are stored: the bytes, the type tree describing them, and
 * reading them back. Objects are written with WriteObject or SerializedFileWriter and read with
 * ReadObject, SafeReadObject or a SerializedFile, then compared with what went in. Buttons are
 * integer codes in memory but key names in the stream, so several tests turn on that conversion.
 * Bytes builds the expected stream independently of the code under test.
 */
#include <cstring>
#include <gtest/gtest.h>
#include "Runtime/Input/InputManager.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/PlatformDependent/Win/TempFolder.h"
#include "Tools/DataFolderBuilder/SerializedFileWriter.h"
#include "Tests/Misc/ObjectTransferTestSupport.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Little-endian stream bytes written by hand: 32-bit values, strings with their 4-byte alignment.
struct Bytes
{
    ByteArray data;
    // Shifts the value instead of copying its memory, so the bytes come out little-endian on any
    // host.
    void Int(int value)
    {
        for (int i = 0; i < 4; ++i)
            data.push_back(static_cast<unsigned char>((unsigned(value) >> (8 * i)) & 0xFF));
    }
    // Copies the bit pattern instead of converting the number, so Int can store it as it is.
    void Float(float value)
    {
        int bits;
        std::memcpy(&bits, &value, 4);
        Int(bits);
    }
    void Byte(unsigned char b) { data.push_back(b); }
    // Pads the whole stream to a multiple of 4, counted from its start, not from the last item.
    void Align()
    {
        while (data.size() % 4 != 0)
            data.push_back(0);
    }
    // Length, characters without the terminating zero, then padding: "right" takes 4 + 5 + 3 = 12
    // bytes, "" only the 4 of its length.
    void String(const char* text)
    {
        Int(int(std::strlen(text)));
        for (const char* c = text; *c != 0; ++c)
            data.push_back(static_cast<unsigned char>(*c));
        Align();
    }
};

// Owns one produced InputManager and destroys it at the end of the scope. A copy of this holder
// would destroy the same object again, so pass it by reference.
struct InputManagerObject
{
    InputManager* object = static_cast<InputManager*>(Object::Produce(InputManager::GetClassIDStatic()));
    ~InputManagerObject() { DestroySingleObject(object); }
    InputManager* operator->() { return object; }
    InputManager& operator*() { return *object; }
};

std::vector<std::string> ChildNames(const TypeTree& node)
{
    std::vector<std::string> names;
    for (const TypeTree& child : node.m_Children)
        names.push_back(child.m_Name.c_str());
    return names;
}
}

TEST(InputManagerTransfer, StoresButtonsAsNamesNegativeBeforePositive)
{
    InputManagerObject input;
    const ByteArray data = WriteObject(*input);

    Bytes expected;
    // The axis count, followed by axis 0 alone; the bytes of the remaining axes are not compared.
    expected.Int(15);
    expected.String("Horizontal");
    expected.String("");
    expected.String("");
    expected.String("left");
    expected.String("right");
    expected.String("a");
    expected.String("d");
    expected.Float(3.0f);
    expected.Float(0.001f);
    expected.Float(3.0f);
    expected.Byte(1); // snap
    expected.Byte(0); // invert
    // The two flag bytes are padded by two more before the next integer.
    expected.Align();
    expected.Int(0); // type
    expected.Int(0); // axis
    expected.Int(0); // joyNum
    // Guards the comparison below, which reads as many bytes as expected holds.
    ASSERT_GE(data.size(), expected.data.size());
    EXPECT_EQ(0, std::memcmp(data.data(), expected.data.data(), expected.data.size()));

    // Big-endian and back gives the same axes.
    InputManagerObject back;
    // Emptied first, so the 15 axes found afterwards can come only from the data.
    back->GetAxes().clear();
    ReadObject(*back, WriteObject(*input, true), true);
    ASSERT_EQ(15u, back->GetAxes().size());
    EXPECT_EQ(333, back->GetAxes()[14].positiveButton);
    EXPECT_EQ(276, back->GetAxes()[0].negativeButton);
    EXPECT_TRUE(back->GetAxes()[10].invert);

    TypeTree tree;
    BuildObjectTree(*input, tree);
    EXPECT_EQ("InputManager", tree.m_Type);
    TypeTree& axes = FindField(tree, "m_Axes");
    EXPECT_EQ(2048, axes.m_MetaFlag & 2048);
    TypeTree& element = FindField(tree, "m_Axes.Array.data");
    EXPECT_EQ("InputAxis", element.m_Type);
    EXPECT_EQ(3, element.m_Version);
    const std::vector<std::string> order = {"m_Name", "descriptiveName", "descriptiveNegativeName",
                                            "negativeButton", "positiveButton", "altNegativeButton",
                                            "altPositiveButton", "gravity", "dead", "sensitivity", "snap",
                                            "invert", "type", "axis", "joyNum"};
    EXPECT_EQ(order, ChildNames(element));
    for (const char* flagged : {"negativeButton", "positiveButton", "sensitivity", "type"})
        EXPECT_EQ(2048, FindField(element, flagged).m_MetaFlag & 2048) << flagged;
}

TEST(InputManagerTransfer, SafeReadKeepsTheBindingOfAMissingButtonField)
{
    InputManagerObject source;
    source->GetAxes().resize(1);
    InputAxis& stored = source->GetAxes()[0];
    stored.m_Name = "Shoot";
    stored.positiveButton = 'k';
    stored.negativeButton = 'j';
    stored.altPositiveButton = 37; // no name: stored as ""
    const ByteArray data = WriteObject(*source);
    TypeTree tree;
    BuildObjectTree(*source, tree);
    // Renames the field in the tree only; the bytes still hold the name for 'k', but the reader
    // finds no positiveButton and has to step over them.
    FindField(tree, "m_Axes.Array.data.positiveButton").m_Name = "oldPositiveButton";

    InputManagerObject target;
    // Keeps one axis in the target, since a binding can survive only in an element that exists
    // before the read.
    target->GetAxes().resize(1);
    target->GetAxes()[0].positiveButton = 'm';
    target->GetAxes()[0].altPositiveButton = 'z';
    LogCapture log;
    SafeReadObject(*target, tree, data);
    ASSERT_EQ(1u, target->GetAxes().size());
    const InputAxis& read = target->GetAxes()[0];
    EXPECT_EQ("Shoot", read.m_Name);
    EXPECT_EQ('m', read.positiveButton) << "the field the data lacks keeps its binding";
    EXPECT_EQ('j', read.negativeButton);
    // The stored "" overwrites 'z', unlike the renamed field, which leaves 'm' alone.
    EXPECT_EQ(0, read.altPositiveButton) << "an empty name reads as no button";
    EXPECT_TRUE(log.Lines().empty());
}

TEST(InputManagerTransfer, UnknownButtonNamesReadAsNoButtonWithoutAMessage)
{
    InputManagerObject named;
    named->GetAxes().clear();
    // Grown from empty, so the axis has blank names and the offset below is fixed.
    named->GetAxes().resize(1);
    named->GetAxes()[0].negativeButton = 'q'; // "q"
    ByteArray patched = WriteObject(*named);
    // The axis: count, "" name, two "" names, then negativeButton as length 1 + 'q' + padding.
    const size_t nameByte = 4 + 4 + 4 + 4 + 4;
    // Fails here if the layout shifts, before a wrong byte is patched: 4 bytes each for the count,
    // three empty strings and the length make offset 20.
    ASSERT_EQ('q', patched[nameByte]);
    patched[nameByte] = 'Q'; // not a key name
    LogCapture log;
    InputManagerObject target;
    ReadObject(*target, patched);
    ASSERT_EQ(1u, target->GetAxes().size());
    EXPECT_EQ(0, target->GetAxes()[0].negativeButton);
    EXPECT_TRUE(log.Lines().empty());
}

TEST(InputManagerTransfer, MainDataWrittenByTheDataFolderWriterGivesTheAxes)
{
    for (bool typeTrees : {true, false})
        for (bool bigEndian : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "type trees " << typeTrees << " big-endian " << bigEndian);
            TempFolder folder;
            const std::string path = std::string(folder.Sub("mainData").c_str());
            {
                // The source object and the writer end with this block, so the checks below see
                // only what came from the file.
                InputManagerObject game;
                game->GetAxes().resize(2);
                game->GetAxes()[1].m_Name = "Throttle";
                game->GetAxes()[1].type = InputAxis::kJoystickAxis;
                game->GetAxes()[1].axis = 4;
                game->GetAxes()[1].joyNum = 2;
                // Stored by name like the keys, so this button must have a name to come back as
                // 569.
                game->GetAxes()[1].positiveButton = 569;
                SerializedFileWriterOptions options;
                options.typeTrees = typeTrees;
                options.bigEndian = bigEndian;
                SerializedFileWriter writer(options);
                // The ID 2 given here is the one ReadObject asks for below.
                writer.AddObject(*game, 2);
                ASSERT_TRUE(writer.WriteToFile(path.c_str()));
            }
            SerializedFile file;
            ASSERT_TRUE(file.InitializeRead(path.c_str(), ResourceImageGroup(), 7168, 2, 0, 0));
            Object* object = nullptr;
            const TypeTree* stored = nullptr;
            bool safe = false;
            file.ReadObject(2, 0, kCreateObjectDefault, true, &stored, &safe, &object);
            InputManager* read = dynamic_cast<InputManager*>(object);
            ASSERT_NE(nullptr, read);
            ASSERT_EQ(2u, read->GetAxes().size()) << "the file's axes replace the defaults";
            EXPECT_EQ("Horizontal", read->GetAxes()[0].m_Name);
            EXPECT_EQ(275, read->GetAxes()[0].positiveButton);
            const InputAxis& throttle = read->GetAxes()[1];
            EXPECT_EQ("Throttle", throttle.m_Name);
            EXPECT_EQ(2, throttle.type);
            EXPECT_EQ(4, throttle.axis);
            EXPECT_EQ(2, throttle.joyNum);
            EXPECT_EQ(569, throttle.positiveButton);
            // The object stays with the caller after ReadObject, so each pass destroys its own.
            DestroySingleObject(read);
        }
}

#pragma once
// GUIEventRecord: the immediate-mode GUI's input or repaint event as one plain record.
// It owns its command name (a zero-terminated heap string or null); copies duplicate it.
#include <cstdint>

struct GUIEventRecord
{
    enum Type
    {
        kMouseDown = 0, kMouseUp = 1, kMouseMove = 2, kMouseDrag = 3, kKeyDown = 4, kKeyUp = 5,
        kScrollWheel = 6, kRepaint = 7, kLayout = 8, kDragUpdated = 9, kDragPerform = 10, kIgnore = 11,
        kUsed = 12, kDragExited = 15
    };
    enum Modifiers { kShift = 1, kControl = 2, kAlt = 4, kCommand = 8, kCapsLock = 0x20, kFunctionKey = 0x40 };

    // Type 11 (ignore), every other field 0, no command name.
    GUIEventRecord();
    GUIEventRecord(const GUIEventRecord& other);
    GUIEventRecord& operator=(const GUIEventRecord& other);
    ~GUIEventRecord();

    // Replaces the command name with a copy of name (null clears it).
    void SetCommandName(const char* name);
    const char* GetCommandName() const { return m_CommandName; }

    int32_t type;
    float mousePosition[2];
    float delta[2];
    int32_t button;
    int32_t modifiers;
    float pressure;
    int32_t clickCount;
    uint16_t character;
    uint16_t keyCode;

private:
    char* m_CommandName;
};

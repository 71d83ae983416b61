#pragma once
// Moves the X input focus and obscures a process's window as another application would, on a
// connection of its own (no window manager needed: its windows bypass one). Apart from every other
// file so that Xlib's macros stay here.
class XWindowCover
{
public:
    XWindowCover();   // opens the display; every call below answers false without one
    ~XWindowCover();  // destroys its windows and closes the display
    XWindowCover(const XWindowCover&) = delete;
    XWindowCover& operator=(const XWindowCover&) = delete;

    // Gives the input focus to the mapped top-level window of the process; false while it shows none.
    bool FocusWindowOfProcess(int pid);
    // Gives the input focus to a 1 x 1 window of its own in the screen's far corner, away from
    // every window the tests look at.
    bool FocusElsewhere();
    // Maps a window of the given colour exactly over the process's window (on top of it); false
    // while the process shows no window.
    bool Cover(int pid, unsigned char red, unsigned char green, unsigned char blue);
    // Removes the covering window: the uncovered window is exposed and must draw itself again.
    void Uncover();

private:
    void* m_Display;
    unsigned long m_FocusSink = 0, m_Cover = 0;
};

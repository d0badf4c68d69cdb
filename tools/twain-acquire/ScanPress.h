// ScanPress: presses the source's Scan button for scripted runs of twain-acquire --dialog.
#pragma once

// With QV_ACQUIRE_PRESS_SCAN=1 in the environment, the program's event pump asks this object after
// every round; once the source's dialog shows an enabled Scan button it clicks it, once. It finds the
// dialog among the top-level widgets of the Qt application that the source made in this process
// (the program itself makes none), as a person would find it on the screen.
//
// Threads: the program's thread, the one that calls the source (and so runs the dialog).
class ScanPress
{
public:
    // QV_ACQUIRE_PRESS_SCAN is "1".
    static bool Requested();
    // Clicks Scan when it is shown and enabled and has not been clicked yet; true once clicked.
    bool PressIfShown();

private:
    bool m_bPressed = false;
};

#pragma once
// Where a window opens on the screen.
class QWidget;

class ScreenPlacement {
public:
    // Moves the window to the centre of its screen (the primary one when it has none yet);
    // nothing without a window or a screen.
    static void CentreOnScreen(QWidget* window);
};

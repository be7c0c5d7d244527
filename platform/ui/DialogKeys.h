#pragma once
// Keys as the desktop's dialogs take them where a window keeps no default button: a focused
// button takes Enter as it takes Space, and a box that refuses some characters refuses only
// keys that type one, never Tab, the arrows or a shortcut.
#include <QChar>

class QKeyEvent;
class QWidget;

class DialogKeys {
public:
    // Enter (or Return) while a push or tool button of `window` has the focus clicks that
    // button; true when it did.
    static bool ClickFocusedButton(const QKeyEvent& key, QWidget* window);
    // The character a key types into a text box; none (a null character) for keys that type
    // none: Tab, Enter, Escape, Backspace, Delete, the arrows, function keys and shortcuts
    // held with Ctrl, Alt or Meta (Ctrl and Alt together type a character on some keyboards).
    // A character beyond the basic plane is told by its first half.
    static QChar TypedCharacter(const QKeyEvent& key);
};

#include "platform/ui/DialogKeys.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

bool DialogKeys::ClickFocusedButton(const QKeyEvent& key, QWidget* window) {
    if (key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter) {
        return false;
    }
    QWidget* focus = window ? window->focusWidget() : nullptr;
    auto* button = qobject_cast<QAbstractButton*>(focus);
    if (!button || !(qobject_cast<QPushButton*>(button) || qobject_cast<QToolButton*>(button)) ||
        !button->isEnabled()) {
        return false;
    }
    button->click();
    return true;
}

QChar DialogKeys::TypedCharacter(const QKeyEvent& key) {
    const Qt::KeyboardModifiers held = key.modifiers();
    const bool ctrl = held & (Qt::ControlModifier | Qt::MetaModifier);
    const bool alt = held & Qt::AltModifier;
    if (ctrl != alt) {
        return {};
    }
    // Every character a text box would insert counts, not only printable ones: a format
    // character (a zero-width joiner) and the first half of a character beyond the basic plane
    // (an emoji) are typed too. Control characters (Tab, Enter, Backspace) are not.
    const QString text = key.text();
    if (text.isEmpty() || text.at(0).category() == QChar::Other_Control) {
        return {};
    }
    return text.at(0);
}

#pragma once
// An automation view of a Qt window or control, for the suite's components that take a form
// (the font loader) and for the checks that read a form's controls. TypeName gives the legacy
// control type: "TextBox" for text fields, "ComboBox", "CheckBox", "OptionButton",
// "CommandButton", "Label", "Form" for a window. Members: Name, Text, Controls (a window's
// controls in creation order, the inner parts of composite controls left out).
#include "platform/automation/DispatchObject.h"

#include <QPointer>
#include <memory>
#include <string>

class QWidget;

class WidgetObject : public DispatchObject {
public:
    explicit WidgetObject(QWidget* widget);
    static std::shared_ptr<WidgetObject> Wrap(QWidget* widget) {
        return std::make_shared<WidgetObject>(widget);
    }
    std::string ClassName() const override;

    // The widget, or nullptr once it was destroyed.
    QWidget* Widget() const { return m_widget.data(); }
    std::string Text() const;
    void SetText(const std::string& text);

private:
    QPointer<QWidget> m_widget;
};

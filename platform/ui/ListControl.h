#pragma once
// A list control that a window hosts: an automation object (its settings and operations by
// member name) with a view that the hosting window places, and an action event ("SelectOK"
// when the user confirms a choice, "Exit" when the user leaves the list).
#include "platform/automation/DispatchObject.h"

#include <functional>
#include <string>

class QWidget;

class ListControl : public DispatchObject {
public:
    using ActionHandler = std::function<void(const std::string& action, const Variant& arg)>;

    // The control's view, made on first use without a parent; the hosting window adopts it
    // (and with it its lifetime).
    virtual QWidget* View() = 0;
    void SetActionHandler(ActionHandler handler) { m_onAction = std::move(handler); }

protected:
    ListControl() = default;
    void RaiseAction(const std::string& action, const Variant& arg = {}) {
        if (m_onAction) {
            m_onAction(action, arg);
        }
    }

private:
    ActionHandler m_onAction;
};

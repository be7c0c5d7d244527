#pragma once
// The progress window as reports use it: Show opens the window modally and returns when it
// has been unloaded; the work runs in the handler of the event Active, which the window
// raises once it is shown and active. SetMsg, the bar operations and Unload forward to the
// open window and raise 91 when none is open.
#include "platform/automation/DispatchObject.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class clsPass;
class frmProgBar;

class Bar : public DispatchObject {
public:
    Bar();
    ~Bar() override;
    std::string ClassName() const override { return "Bar"; }

    // Handler of the event Active (the report's work).
    void SetActiveHandler(std::function<void()> handler) { m_onActive = std::move(handler); }

    // Opens a new window modally; returns after it is unloaded. An error raised by the Active
    // handler closes the window and is raised again here.
    void Show();
    void SetMsg(const std::string& message);
    void SetBarMaxValue(int32_t value);
    void SetBarMinValue(int32_t value);
    void SetBarValue(int32_t value);
    void SetBarValueWithMax();
    void ShowProgBar();
    void HideProgBar();
    void Unload();
    // Runs `work` on a worker thread while the open window keeps painting (its animation
    // moves); returns when the work is done and raises its error again. Without an open window,
    // away from the window's thread or when windows are unseen the work runs in place. User
    // input waits meanwhile, as it does while the window is up. The work leaves the window alone
    // (its messages are set before and after); message boxes it asks for are shown on the
    // window's thread.
    void RunWork(const std::function<void()>& work);

    // Whether a window is open (between Show and Unload).
    bool IsOpen() const { return m_clsPass != nullptr; }
    // The open window (tests look at it from inside the work); nullptr when none is open.
    frmProgBar* Window() const { return m_frm; }

private:
    clsPass& Pass();

    std::shared_ptr<clsPass> m_clsPass;
    frmProgBar* m_frm = nullptr;
    std::function<void()> m_onActive;
};

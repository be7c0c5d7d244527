#pragma once
// The progress window as a report drives it (`m_ProgBar`): `Show` opens it modally and raises
// the activation callback, inside which the report does its whole run and calls `Unload`;
// `Show` returns after the callback. The window itself is the core's `Bar`; tests put a
// stand-in in its place through the factory.
#include <functional>
#include <memory>
#include <string>

class ProgressWindow {
public:
    virtual ~ProgressWindow() = default;

    virtual void Show(const std::function<void()>& onActive) = 0;
    virtual void SetMsg(const std::string& message) = 0;
    virtual void HideProgBar() = 0;
    virtual void Unload() = 0;
    // Runs the long part of the work (the request and its rows) while the window stays open:
    // the core's window runs it on a worker thread and keeps animating until it is done. Its
    // error is raised again here.
    virtual void RunWork(const std::function<void()>& work) { work(); }

    using Factory = std::function<std::unique_ptr<ProgressWindow>()>;
    // A new window object: the one the factory set last gives, else the core's `Bar`.
    static std::unique_ptr<ProgressWindow> Create();
    // Replaces the factory (an empty one restores the core's `Bar`); returns the previous.
    static Factory SetFactory(Factory factory);
};

#include "reports/frame/ProgressWindow.h"

#include "core/dialogs/Bar.h"

namespace {

// The core's progress window behind the frame's interface.
class CoreBar : public ProgressWindow {
public:
    CoreBar() : m_bar(std::make_shared<Bar>()) {}

    void Show(const std::function<void()>& onActive) override {
        m_bar->SetActiveHandler(onActive);
        m_bar->Show();
    }
    void SetMsg(const std::string& message) override { m_bar->SetMsg(message); }
    void HideProgBar() override { m_bar->HideProgBar(); }
    void Unload() override { m_bar->Unload(); }
    void RunWork(const std::function<void()>& work) override { m_bar->RunWork(work); }

private:
    std::shared_ptr<Bar> m_bar;
};

ProgressWindow::Factory& CurrentFactory() {
    static ProgressWindow::Factory factory;
    return factory;
}

} // namespace

std::unique_ptr<ProgressWindow> ProgressWindow::Create() {
    if (CurrentFactory()) {
        return CurrentFactory()();
    }
    return std::make_unique<CoreBar>();
}

ProgressWindow::Factory ProgressWindow::SetFactory(Factory factory) {
    Factory previous = std::move(CurrentFactory());
    CurrentFactory() = std::move(factory);
    return previous;
}

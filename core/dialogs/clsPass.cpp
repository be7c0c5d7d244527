#include "core/dialogs/clsPass.h"

namespace {
template <class Fn, class... Args> void Raise(const Fn& handler, Args&&... args) {
    if (handler) {
        handler(std::forward<Args>(args)...);
    }
}
} // namespace

void clsPass::SetBarMaxValue(int32_t value) {
    Raise(OnSetBarMaxValue, value);
}
void clsPass::SetBarMinValue(int32_t value) {
    Raise(OnSetBarMinValue, value);
}
void clsPass::SetBarValue(int32_t value) {
    Raise(OnSetBarValue, value);
}
void clsPass::SetBarValueWithMax() {
    Raise(OnSetBarValueWithMax);
}
void clsPass::SetMsg(const std::string& message) {
    Raise(OnSetMsg, message);
}
void clsPass::SetActive() {
    Raise(OnActive);
}
void clsPass::Unload() {
    Raise(OnUnload);
}
void clsPass::ShowProgBar() {
    Raise(OnShowProgBar);
}
void clsPass::HideProgBar() {
    Raise(OnHideProgBar);
}

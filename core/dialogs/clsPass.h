#pragma once
// Relay between the progress window's owner and the window: each operation raises the event
// of the same name. The window handles every event but Active; the Bar handles Active alone.
#include <cstdint>
#include <functional>
#include <string>

class clsPass {
public:
    // Event handlers; an event without a handler is raised into the void.
    std::function<void(int32_t)> OnSetBarMaxValue;
    std::function<void(int32_t)> OnSetBarMinValue;
    std::function<void(int32_t)> OnSetBarValue;
    std::function<void(const std::string&)> OnSetMsg;
    std::function<void()> OnSetBarValueWithMax;
    std::function<void()> OnUnload;
    std::function<void()> OnActive;
    std::function<void()> OnHideProgBar;
    std::function<void()> OnShowProgBar;

    void SetBarMaxValue(int32_t value);
    void SetBarMinValue(int32_t value);
    void SetBarValue(int32_t value);
    void SetBarValueWithMax();
    void SetMsg(const std::string& message);
    void SetActive();
    void Unload();
    void ShowProgBar();
    void HideProgBar();
};

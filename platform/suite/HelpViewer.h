#pragma once
// Stand-in for the suite's help viewer (`NorvCHMResTool.ClsCHMHelp`): ShowHELP(topic, ...)
// opens the topic's page "<topic>.html" under the help location: the environment variable
// NORV_HELP_DIR, else the key "HelpLocation" of section "Help" of "NorvHelp.ini" in the data
// folder. The location is a folder or a web address. Without one, or when the page is not
// there, it raises an error that says what is missing.
#include "platform/automation/DispatchObject.h"

#include <functional>
#include <string>

class HelpViewer : public DispatchObject {
public:
    // Opens a URL; false when it could not be opened.
    using UrlOpener = std::function<bool(const std::string& url)>;

    HelpViewer();
    std::string ClassName() const override { return "ClsCHMHelp"; }

    // The configured help location, "" when none is set.
    static std::string HelpLocation();
    // The address of a topic's page under the location (raises when no location is set or a
    // local page is missing).
    static std::string TopicUrl(long topic);
    void ShowHELP(long topic);

    // Replaces the way pages are opened (the desktop's default browser); nullptr restores it.
    // Returns the previous opener.
    static UrlOpener SetUrlOpener(UrlOpener opener);
};

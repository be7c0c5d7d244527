#include "platform/suite/HelpViewer.h"

#include "platform/automation/AutomationError.h"
#include "platform/files/PathHelper.h"
#include "platform/suite/SuiteText.h"

#include <QDesktopServices>
#include <QSettings>
#include <QUrl>

#include <cstdlib>
#include <filesystem>

namespace {

const char* const kSource = "NorvCHMResTool.ClsCHMHelp";

bool OpenWithDesktop(const std::string& url) {
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

HelpViewer::UrlOpener& CurrentOpener() {
    static HelpViewer::UrlOpener opener = OpenWithDesktop;
    return opener;
}

bool IsWebAddress(const std::string& location) {
    return location.rfind("http://", 0) == 0 || location.rfind("https://", 0) == 0 ||
           location.rfind("file://", 0) == 0;
}

} // namespace

HelpViewer::HelpViewer() {
    DefineMethod("ShowHELP", [this](VariantArgs& args) {
        RequireArgs(args, 1);
        ShowHELP(args[0].ToLong());
        return Variant();
    });
}

std::string HelpViewer::HelpLocation() {
    if (const char* env = std::getenv("NORV_HELP_DIR"); env && *env) {
        return TrimText(env);
    }
    const std::string iniFile = PathHelper::DataFile("NorvHelp.ini");
    if (!std::filesystem::exists(iniFile)) {
        return {};
    }
    QSettings settings(QString::fromStdString(iniFile), QSettings::IniFormat);
    return TrimText(settings.value("Help/HelpLocation").toString().toStdString());
}

std::string HelpViewer::TopicUrl(long topic) {
    const std::string location = HelpLocation();
    if (location.empty()) {
        RaiseError(ErrorNumber::FileNotFound,
                   SuiteText::Localize(
                       "未设置帮助位置：请把环境变量 NORV_HELP_DIR（或数据文件夹中 NorvHelp.ini 的 "
                       "[Help] HelpLocation）设为帮助页面所在的文件夹或网址。"),
                   kSource);
    }
    const std::string page = std::to_string(topic) + ".html";
    if (IsWebAddress(location)) {
        return location + (location.back() == '/' ? "" : "/") + page;
    }
    const std::filesystem::path file = std::filesystem::path(location) / page;
    if (!std::filesystem::exists(file)) {
        RaiseError(ErrorNumber::FileNotFound,
                   SuiteText::Localize("找不到帮助主题的页面：") + file.string(), kSource);
    }
    return QUrl::fromLocalFile(QString::fromStdString(file.string())).toString().toStdString();
}

void HelpViewer::ShowHELP(long topic) {
    const std::string url = TopicUrl(topic);
    if (!CurrentOpener()(url)) {
        RaiseError(ErrorNumber::FileAccessError, SuiteText::Localize("无法打开帮助页面：") + url,
                   kSource);
    }
}

HelpViewer::UrlOpener HelpViewer::SetUrlOpener(UrlOpener opener) {
    UrlOpener previous = CurrentOpener();
    CurrentOpener() = opener ? std::move(opener) : UrlOpener(OpenWithDesktop);
    return previous;
}

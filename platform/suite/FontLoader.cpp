#include "platform/suite/FontLoader.h"

#include "platform/automation/AutomationError.h"
#include "platform/suite/WidgetObject.h"
#include "platform/ui/UnseenWindows.h"

#include <QFont>
#include <QStringList>
#include <QWidget>

FontLoader::FontLoader() {
    DefineMethod("SetFrmFont", [this](VariantArgs& args) {
        RequireArgs(args, 2);
        SetFrmFont(args[0], args[1].ToString());
        return Variant();
    });
}

std::vector<std::string> FontLoader::FamiliesFor(const std::string& language) {
    const std::string code = UpperAscii(TrimText(language));
    if (code == "CHT" || code == "ZH_TW" || code == "ZH-TW" || code == "ZH_HK" || code == "ZH-HK") {
        return {"Noto Sans CJK TC", "Noto Sans CJK SC"};
    }
    if (code == "EN" || code.rfind("EN_", 0) == 0 || code.rfind("EN-", 0) == 0) {
        return {"DejaVu Sans", "Noto Sans CJK SC"};
    }
    return {"Noto Sans CJK SC", "Noto Sans CJK TC"};
}

void FontLoader::SetFrmFont(const Variant& form, const std::string& language) {
    auto view = form.As<WidgetObject>();
    QWidget* widget = view ? view->Widget() : nullptr;
    if (!widget) {
        RaiseError(ErrorNumber::TypeMismatch, "SetFrmFont: the first argument is not a window",
                   "Oplin.OplinLoader");
    }
    if (UnseenWindows::Active()) {
        return; // the CJK faces are large files, and nobody would see them
    }
    QStringList families;
    for (const std::string& family : FamiliesFor(language)) {
        families << QString::fromStdString(family);
    }
    QFont font = widget->font();
    font.setFamilies(families);
    widget->setFont(font);
}

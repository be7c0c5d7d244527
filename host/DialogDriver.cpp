#include "host/DialogDriver.h"

#include "core/dialogs/PlanListView.h"
#include "host/HostCommandLine.h"
#include "platform/automation/Variant.h"
#include "platform/ui/QtDates.h"
#include "reports/frame/FilterForm.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextEdit>

namespace {

std::optional<bool> FlagOf(const std::string& value) {
    const std::string lower = LowerAscii(TrimText(value));
    if (lower == "1" || lower == "true" || lower == "yes" || lower == "on") {
        return true;
    }
    if (lower == "0" || lower == "false" || lower == "no" || lower == "off") {
        return false;
    }
    return std::nullopt;
}

std::optional<int> IndexOf(const std::string& value) {
    if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos ||
        value.size() > 9) {
        return std::nullopt;
    }
    return std::stoi(value);
}

[[noreturn]] void Refuse(QWidget* control, const std::string& value, const std::string& what) {
    throw HostUsageError("control '" + control->objectName().toStdString() + "' takes " + what +
                         ", not '" + value + "'");
}

} // namespace

DialogDriver::DialogDriver(std::vector<std::pair<std::string, std::string>> sets,
                           std::optional<std::string> scheme, bool pressOK)
    : m_sets(std::move(sets)), m_scheme(std::move(scheme)), m_bPressOK(pressOK) {
    FilterForm::SetAutomation([this](FilterForm& form) { Drive(form); });
}

DialogDriver::~DialogDriver() {
    FilterForm::SetAutomation({});
}

void DialogDriver::Drive(FilterForm& form) {
    if (m_bRan) {
        return; // one dialog per run; a second one is left to the user or the test switch
    }
    m_bRan = true;
    const std::string dialogName = form.objectName().isEmpty()
                                       ? std::string(form.metaObject()->className())
                                       : form.objectName().toStdString();
    try {
        if (m_scheme) {
            PlanListView& list = *form.lvwProject;
            int found = 0;
            for (int i = 1; i <= list.ItemCount(); ++i) {
                if (list.ItemText(i) == *m_scheme) {
                    found = i;
                    break;
                }
            }
            if (found == 0) {
                throw HostUsageError("the filter dialog " + dialogName + " has no scheme '" +
                                     *m_scheme + "'");
            }
            list.SelectItem(found);
            form.GetProjectData(*m_scheme);
        }
        for (const auto& [name, value] : m_sets) {
            QWidget* control = form.Control(name);
            if (control == nullptr) {
                throw HostUsageError("the filter dialog " + dialogName + " has no control '" +
                                     name + "'");
            }
            SetControl(control, value);
        }
    } catch (const HostUsageError& error) {
        m_bWrongCommandLine = true;
        m_sFailure = error.what();
        form.reject();
        return;
    }
    if (!m_bPressOK) {
        return;
    }
    form.PressOK();
    if (form.isVisible()) {
        // A check refused the criteria (its message went to the prompter); the dialog is
        // closed as the user would close it.
        m_sFailure = "the filter dialog " + dialogName + " did not accept the criteria";
        form.reject();
    }
}

void DialogDriver::SetControl(QWidget* control, const std::string& value) {
    if (auto* box = qobject_cast<QLineEdit*>(control)) {
        box->setText(QString::fromStdString(value));
    } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
        const std::optional<bool> flag = FlagOf(value);
        if (!flag) {
            Refuse(control, value, "0 or 1");
        }
        if (check->isChecked() != *flag) {
            check->click();
        }
    } else if (auto* option = qobject_cast<QRadioButton*>(control)) {
        const std::optional<bool> flag = FlagOf(value);
        if (!flag) {
            Refuse(control, value, "true or false");
        }
        if (*flag && !option->isChecked()) {
            option->click();
        } else if (!*flag && option->isChecked()) {
            option->setAutoExclusive(false);
            option->setChecked(false);
            option->setAutoExclusive(true);
        }
    } else if (auto* list = qobject_cast<QComboBox*>(control)) {
        int index = list->findText(QString::fromStdString(value), Qt::MatchExactly);
        if (index < 0) {
            const std::optional<int> number = IndexOf(value);
            if (!number || *number >= list->count()) {
                Refuse(control, value,
                       "one of its entries or an index below " + std::to_string(list->count()));
            }
            index = *number;
        }
        list->setCurrentIndex(index);
    } else if (auto* picker = qobject_cast<QDateEdit*>(control)) {
        double serial = 0;
        if (!TryParseDate(value, serial)) {
            Refuse(control, value, "a date YYYY-MM-DD");
        }
        picker->setDate(QtDates::DateOf(serial));
    } else if (auto* spin = qobject_cast<QSpinBox*>(control)) {
        if (!IsNumericText(value)) {
            Refuse(control, value, "a number");
        }
        spin->setValue(static_cast<int>(Val(value)));
    } else if (auto* spin = qobject_cast<QDoubleSpinBox*>(control)) {
        if (!IsNumericText(value)) {
            Refuse(control, value, "a number");
        }
        spin->setValue(Val(value));
    } else if (auto* items = qobject_cast<QListWidget*>(control)) {
        auto found = items->findItems(QString::fromStdString(value), Qt::MatchExactly);
        if (!found.isEmpty()) {
            items->setCurrentItem(found.first());
        } else if (std::optional<int> number = IndexOf(value); number && *number < items->count()) {
            items->setCurrentRow(*number);
        } else {
            Refuse(control, value, "one of its entries or an index");
        }
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(control)) {
        text->setPlainText(QString::fromStdString(value));
    } else if (auto* rich = qobject_cast<QTextEdit*>(control)) {
        rich->setPlainText(QString::fromStdString(value));
    } else {
        throw HostUsageError("control '" + control->objectName().toStdString() +
                             "' cannot be set from the command line");
    }
}

#include "platform/suite/WidgetObject.h"

#include "platform/automation/AutomationError.h"
#include "platform/automation/ItemList.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTextEdit>
#include <QWidget>

namespace {

// Controls whose children are their own inner parts (a spin box's editor, a list's viewport).
bool IsLeafControl(const QWidget* w) {
    return qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLabel*>(w) ||
           qobject_cast<const QTabBar*>(w);
}

void CollectControls(const QWidget* parent, ItemList& list) {
    for (QObject* child : parent->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w->isWindow()) {
            continue;
        }
        list.Add(Variant(WidgetObject::Wrap(w)));
        if (!IsLeafControl(w)) {
            CollectControls(w, list);
        }
    }
}

QWidget* Require(const QPointer<QWidget>& widget) {
    if (!widget) {
        RaiseError(ErrorNumber::ObjectVariableNotSet);
    }
    return widget.data();
}

} // namespace

WidgetObject::WidgetObject(QWidget* widget) : m_widget(widget) {
    DefineProperty("Name",
                   [this] { return Variant(Require(m_widget)->objectName().toStdString()); });
    DefineProperty(
        "Text", [this] { return Variant(Text()); },
        [this](const Variant& v) { SetText(v.ToString()); });
    DefineProperty("Controls", [this] {
        auto list = std::make_shared<ItemList>();
        CollectControls(Require(m_widget), *list);
        return Variant(list);
    });
    SetDefaultMember("Text");
}

std::string WidgetObject::ClassName() const {
    const QWidget* w = m_widget.data();
    if (!w) {
        return "Nothing";
    }
    if (w->isWindow()) {
        return "Form";
    }
    if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
        qobject_cast<const QPlainTextEdit*>(w)) {
        return "TextBox";
    }
    if (qobject_cast<const QComboBox*>(w)) {
        return "ComboBox";
    }
    if (qobject_cast<const QCheckBox*>(w)) {
        return "CheckBox";
    }
    if (qobject_cast<const QRadioButton*>(w)) {
        return "OptionButton";
    }
    if (qobject_cast<const QAbstractButton*>(w)) {
        return "CommandButton";
    }
    if (qobject_cast<const QLabel*>(w)) {
        return "Label";
    }
    return w->metaObject()->className();
}

std::string WidgetObject::Text() const {
    const QWidget* w = Require(m_widget);
    if (auto* e = qobject_cast<const QLineEdit*>(w)) {
        return e->text().toStdString();
    }
    if (auto* e = qobject_cast<const QPlainTextEdit*>(w)) {
        return e->toPlainText().toStdString();
    }
    if (auto* e = qobject_cast<const QTextEdit*>(w)) {
        return e->toPlainText().toStdString();
    }
    if (auto* c = qobject_cast<const QComboBox*>(w)) {
        return c->currentText().toStdString();
    }
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) {
        return b->text().toStdString();
    }
    if (auto* l = qobject_cast<const QLabel*>(w)) {
        return l->text().toStdString();
    }
    return w->windowTitle().toStdString();
}

void WidgetObject::SetText(const std::string& text) {
    QWidget* w = Require(m_widget);
    const QString value = QString::fromStdString(text);
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setText(value);
    } else if (auto* e = qobject_cast<QPlainTextEdit*>(w)) {
        e->setPlainText(value);
    } else if (auto* e = qobject_cast<QTextEdit*>(w)) {
        e->setPlainText(value);
    } else if (auto* c = qobject_cast<QComboBox*>(w); c && c->isEditable()) {
        c->setEditText(value);
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        b->setText(value);
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
        l->setText(value);
    } else if (w->isWindow()) {
        w->setWindowTitle(value);
    } else {
        RaiseError(ErrorNumber::NoSuchMember);
    }
}

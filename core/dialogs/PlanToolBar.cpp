#include "core/dialogs/PlanToolBar.h"

#include <QAction>
#include <QMenu>
#include <QStyle>
#include <QToolButton>

PlanToolBar::PlanToolBar(QWidget* parent) : QToolBar(parent) {
    setObjectName("tlbProject");
    setIconSize(QSize(16, 16));
    struct ButtonDef {
        const char* key;
        const char* tip;
        QStyle::StandardPixmap image;
    };
    const ButtonDef defs[] = {
        {"tlbSave", "保存", QStyle::SP_DialogSaveButton},
        {"tlbDel", "删除", QStyle::SP_TrashIcon},
        {"tlbClear", "清除", QStyle::SP_DialogResetButton},
        {"tlbView", "查看", QStyle::SP_FileDialogListView},
    };
    for (const auto& def : defs) {
        QAction* action = addAction(style()->standardIcon(def.image), QString());
        action->setObjectName(def.key);
        action->setToolTip(QString::fromUtf8(def.tip));
        const QString key = def.key;
        connect(action, &QAction::triggered, this, [this, key] { emit ButtonClick(key); });
        // Tab reaches each button (Space or Enter presses it), so that schemes can be saved and
        // deleted without a mouse; a click leaves the focus where it was.
        widgetForAction(action)->setFocusPolicy(Qt::TabFocus);
    }
    m_viewMenu = new QMenu(this);
    const char* entries[] = {"大图标(&G)", "小图标(&M)", "列表(&L)", "详细资料(&D)"};
    for (int n = 1; n <= 4; ++n) {
        QAction* entry = m_viewMenu->addAction(QString::fromUtf8(entries[n - 1]));
        connect(entry, &QAction::triggered, this, [this, n] { emit ButtonMenuClick(n); });
    }
    QAction* view = Button("tlbView");
    view->setMenu(m_viewMenu);
    if (auto* button = qobject_cast<QToolButton*>(widgetForAction(view))) {
        button->setPopupMode(QToolButton::MenuButtonPopup);
    }
}

QAction* PlanToolBar::Button(const QString& key) const {
    for (QAction* action : actions()) {
        if (action->objectName() == key) {
            return action;
        }
    }
    return nullptr;
}

void PlanToolBar::Press(const QString& key) {
    if (QAction* action = Button(key)) {
        action->trigger();
    }
}

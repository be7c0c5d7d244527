#pragma once
// The scheme toolbar of a filter dialog: buttons keyed tlbSave, tlbDel, tlbClear and tlbView
// (tool tips "保存", "删除", "清除", "查看"); the view button carries a numeric tag and a menu
// of the four list views. The dialog localises the texts and handles the signals. Tab reaches
// the four buttons, in their order.
#include <QString>
#include <QToolBar>

class QAction;
class QMenu;

class PlanToolBar : public QToolBar {
    Q_OBJECT
public:
    explicit PlanToolBar(QWidget* parent = nullptr);

    // The button with this key (objectName), or nullptr.
    QAction* Button(const QString& key) const;
    // The view button's menu ("大图标(&G)", "小图标(&M)", "列表(&L)", "详细资料(&D)").
    QMenu* ViewMenu() const { return m_viewMenu; }
    // Tag of the view button (its text; empty counts 0 for the dialog).
    QString ViewTag() const { return m_sViewTag; }
    void SetViewTag(const QString& tag) { m_sViewTag = tag; }

    // Presses a button as a click would.
    void Press(const QString& key);

signals:
    void ButtonClick(const QString& key);
    // Entry n (1..4) of the view button's menu was chosen.
    void ButtonMenuClick(int entry);

private:
    QMenu* m_viewMenu = nullptr;
    QString m_sViewTag;
};

#pragma once
// The list picker: a modal, maximised window around the suite's bill list control
// (`NorvList.ICList`), which does the querying, showing, searching and choosing; unmaximised it
// is as wide as its list's columns (within the screen). The picker forwards the caller's
// settings to the control, loads the list (InitData), and keeps the result flag OK; after the
// modal show it is hidden, not destroyed, so the caller can read OK and Selected.
#include <QDialog>
#include <cstdint>
#include <memory>
#include <string>

class ItemList;
class ListControl;
class Variant; // (moc cannot read the automation headers)

class frmList : public QDialog {
    Q_OBJECT
public:
    explicit frmList(QWidget* parent = nullptr);
    ~frmList() override;

    void SetDestBillTransType(const std::string& value);
    std::string DestBillTransType() const;
    void SetSystemName(const std::string& value);
    std::string SystemName() const;
    void SetListShowStatus(int32_t value);
    void SetSelectFlag(int32_t value);
    int32_t SelectFlag() const;
    void SetListID(int32_t value);
    void SetBaseInfo(const std::string& value);
    void SetMultiSelect(bool value);
    void SetCanSelectMultiRow(bool value);
    void SetFilter(const std::string& value);
    void SetFreeFilter(bool value);
    void SetLocalCnn(const std::string& value);

    // The chosen rows (items numbered from 1, each read by "FInterID"); may be nullptr.
    std::shared_ptr<ItemList> Selected() const;
    bool OK() const { return m_bOK; }

    // Loads the list; OK tells whether it loaded; the caption becomes the list's name and
    // the localised "序时薄".
    void InitData();
    // Shows the picker modally; returns when the user has chosen, left, or closed it (at
    // once when the list did not load).
    void Show();

    // The hosted control (tests drive its view).
    ListControl& Control() const { return *m_control; }

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void Let(const std::string& member, const Variant& value);
    Variant GetProp(const std::string& member) const;
    void OnAction(const std::string& action);
    void FormUnload();

    std::shared_ptr<ListControl> m_control;
    bool m_bOK = false;
    bool m_bUnloaded = false;
};

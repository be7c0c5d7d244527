#pragma once
// The filter window of a bill class: which pages of the bill (1 head, 2 lines, 3 extra data)
// the bill list shows. OK or cancel.
#include <QDialog>
#include <functional>
#include <string>

class QCheckBox;

class BillFilterWindow : public QDialog {
    Q_OBJECT
public:
    explicit BillFilterWindow(const QString& title, QWidget* parent = nullptr);
    // Puts the window's own texts (written in Chinese) through `text`.
    void Localize(const std::function<QString(const QString&)>& text);

    // The chosen pages as ",1,2,3," (the numbers of the checked pages between commas).
    std::string SelectPage() const;
    void SetSelectPage(const std::string& pages);
    QCheckBox* Page(int n) const; // 1..3

private:
    QCheckBox* m_pages[3] = {nullptr, nullptr, nullptr};
};

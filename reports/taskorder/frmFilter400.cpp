#include "reports/taskorder/frmFilter400.h"

#include "core/MMTS.h"
#include "core/MRpt.h"
#include "core/MRptLookup.h"
#include "platform/automation/ItemList.h"
#include "platform/automation/NamedValues.h"
#include "reports/taskorder/TaskOrderPickers.h"

#include <QApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr const char* kPercentIndex = "norvPercentBox";

FilterForm::Options OptionsFor(const std::string& subId) {
    FilterForm::Options options;
    options.caption = frmFilter400Rules::WindowCaption(subId);
    options.helpTopic = frmFilter400Rules::HelpTopic(subId);
    options.iniSection = false;
    return options;
}

} // namespace

frmFilter400::frmFilter400(QWidget* parent)
    : FilterForm(OptionsFor(GetPropsValue("SUBID")), parent) {
    resize(8205 / 15, 4305 / 15);
    QWidget* page = ConditionPage();
    auto* column = new QVBoxLayout(page);

    auto* frame1 = new QGroupBox(page);
    frame1->setObjectName("Frame1");
    auto* dates = new QGridLayout(frame1);
    DtpBDate = NewDatePicker("DtpBDate", frame1);
    DtpEDate = NewDatePicker("DtpEDate", frame1);
    dates->addWidget(NewCaptionLabel("Label1", "下达日期:", frame1), 0, 0);
    dates->addWidget(DtpBDate, 0, 1);
    dates->addWidget(NewCaptionLabel("Label2", "至:", frame1), 1, 0);
    dates->addWidget(DtpEDate, 1, 1);
    column->addWidget(frame1);

    auto* fraItem = new QGroupBox(page);
    fraItem->setObjectName("fraItem");
    auto* ranges = new QGridLayout(fraItem);
    auto codeRow = [&](int row, const char* labelName, const std::string& text, const char* toName,
                       CodeBox from, CodeBox to) {
        QLabel* l = NewCaptionLabel(labelName, text, fraItem);
        ranges->addWidget(l, row, 0);
        ranges->addWidget(from.box, row, 1);
        if (from.button) {
            ranges->addWidget(from.button, row, 2);
        }
        ranges->addWidget(NewCaptionLabel(toName, "至:", fraItem), row, 3);
        ranges->addWidget(to.box, row, 4);
        if (to.button) {
            ranges->addWidget(to.button, row, 5);
        }
        return l;
    };
    codeRow(0, "Label4", "物料代码:", "Label10", NewCodeBox(0, fraItem), NewCodeBox(1, fraItem));
    codeRow(1, "Label6", "产品代码:", "Label9", NewCodeBox(2, fraItem), NewCodeBox(3, fraItem));
    Label3 = codeRow(2, "Label3", "生产任务单:", "Label8", NewBillBox(0, fraItem),
                     NewBillBox(1, fraItem));
    for (int i = 0; i < 2; ++i) {
        txtPer[i] = new QLineEdit(fraItem);
        txtPer[i]->setObjectName(QString("txtPer(%1)").arg(i));
        txtPer[i]->setMaxLength(25);
        txtPer[i]->setProperty(kPercentIndex, i);
        txtPer[i]->installEventFilter(this);
    }
    QLabel* label5 = codeRow(3, "Label5", "溢缺百分比:", "Label7", CodeBox{txtPer[0], nullptr},
                             CodeBox{txtPer[1], nullptr});
    label5->setWordWrap(true);
    column->addWidget(fraItem);
    column->addStretch(1);

    // Scheme keys, in the order the scheme rows are written.
    AddDateCriterion("BDate", DtpBDate, true);
    AddDateCriterion("EDate", DtpEDate, true);
    AddTextCriterion("BItem", CodeBoxAt(0));
    AddTextCriterion("EItem", CodeBoxAt(1));
    AddTextCriterion("BProc", CodeBoxAt(2));
    AddTextCriterion("EProc", CodeBoxAt(3));
    AddTextCriterion("BBill", BillBoxAt(0));
    AddTextCriterion("EBill", BillBoxAt(1));
    AddTextCriterion("BPer", txtPer[0]);
    AddTextCriterion("EPer", txtPer[1]);
}

void frmFilter400::ShowModal() {
    // The wording follows the current context; LoadSubID stops the load when the context
    // has no module.
    g_sSubID = GetPropsValue("SUBID");
    LoadSubID();
    FilterForm::ShowModal();
}

void frmFilter400::LoadCaptions() {
    const std::string subId = g_sSubID;
    setWindowTitle(QString::fromStdString(LocalizeText(frmFilter400Rules::WindowCaption(subId))));
    for (auto& [label, text] : m_captions) {
        std::string caption = text;
        if (label == Label3) {
            caption = frmFilter400Rules::BillLabel(subId);
        } else if (label->objectName() == "Label5") {
            caption = "领料差异率:";
        }
        label->setText(QString::fromStdString(LocalizeText(caption)));
    }
}

void frmFilter400::GetCondition() {
    m_Result = std::make_shared<NamedValues>();
    m_Result->SetValue("OK", false);
    m_flags[0] = m_flags[1] = {};
}

void frmFilter400::GetProjectData(const std::string& strProjName) {
    m_flags[0] = m_flags[1] = {};
    FilterForm::GetProjectData(strProjName);
}

bool frmFilter400::ValidatePercent(int index) {
    if (frmFilter400Rules::PercentInRange(txtPer[index]->text().toStdString())) {
        return true;
    }
    ShowInfoBox(LocalizeText(frmFilter400Rules::kPercentMessage));
    txtPer[index]->setFocus();
    return false;
}

bool frmFilter400::ValidateCondition() {
    if (!frmFilter400Rules::DatesInOrder(DtpBDate->date().toJulianDay(),
                                         DtpEDate->date().toJulianDay())) {
        ShowInfoBox(LocalizeText(frmFilter400Rules::kDateMessage));
        DtpBDate->setDate(DtpEDate->date());
        return false;
    }
    // A rate box holding a value below -100 is not left for OK.
    for (int i = 0; i < 2; ++i) {
        if (!ValidatePercent(i)) {
            return false;
        }
    }
    m_Result->SetValue("OK", true);
    m_Result->SetValue("BDate", DateText(DtpBDate->date()));
    m_Result->SetValue("EDate", DateText(DtpEDate->date()));
    m_Result->SetValue("BItemNumber", CodeBoxAt(0)->text().toStdString());
    m_Result->SetValue("EItemNumber", CodeBoxAt(1)->text().toStdString());
    m_Result->SetValue("BBill", TrimmedText(BillBoxAt(0)));
    m_Result->SetValue("EBill", TrimmedText(BillBoxAt(1)));
    m_Result->SetValue("BProc", CodeBoxAt(2)->text().toStdString());
    m_Result->SetValue("EProc", CodeBoxAt(3)->text().toStdString());
    m_Result->SetValue("BPer", TrimmedText(txtPer[0]));
    m_Result->SetValue("EPer", TrimmedText(txtPer[1]));
    return true;
}

void frmFilter400::ClearCondition() {
    for (int i = 0; i < 4; ++i) {
        CodeBoxAt(i)->clear();
    }
    BillBoxAt(0)->clear();
    BillBoxAt(1)->clear();
    txtPer[0]->clear();
    txtPer[1]->clear();
    for (QDateEdit* picker : {DtpBDate, DtpEDate}) {
        const QDate today = QDate::currentDate();
        picker->setDate(picker->minimumDate() > today ? picker->minimumDate() : today);
    }
}

void frmFilter400::LookupItem(int index, long key) {
    if (key != 0 && key != 118 && key != 119) {
        return;
    }
    TaskOrderPickers::LookupCodeBox(CodeBoxAt(index), 4, "");
}

void frmFilter400::PickBill(int index) {
    QLineEdit* box = BillBoxAt(index);
    try {
        const std::string from = DateText(DtpBDate->date());
        const std::string to = DateText(DtpEDate->date());
        int32_t interId = 0;
        if (frmFilter400Rules::IsSubcontracting(g_sSubID)) {
            bool pageFlag = false;
            std::shared_ptr<ItemList> rows =
                BillLookup(1007105, false, pageFlag, frmFilter400Rules::SubcontractFilter(from, to),
                           nullptr, false);
            if (!rows || rows->Count() == 0) {
                return;
            }
            interId = rows->Item(1).ToObject()->Get("Value", {Variant("FInterID")}).ToLong();
        } else {
            TaskOrderPickers::ListRequest request;
            request.listId = 36;
            request.setFilter = true;
            request.filter = frmFilter400Rules::TaskOrderFilter(g_sSubID, from, to);
            request.setFreeFilter = true;
            request.freeFilter = true;
            if (!TaskOrderPickers::PickFromList(request, interId)) {
                return;
            }
        }
        std::string number;
        if (TaskOrderPickers::ReadFirstValue(frmFilter400Rules::BillNumberQuery(g_sSubID, interId),
                                             number)) {
            box->setText(QString::fromStdString(number));
        }
    } catch (const AutomationError& error) {
        ShowInfoBox(LocalizeText(error.Description()));
    }
}

bool frmFilter400::eventFilter(QObject* watched, QEvent* e) {
    const QVariant percent = watched->property(kPercentIndex);
    if (percent.isValid()) {
        const int i = percent.toInt();
        if (e->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(e);
            // Keys without a character of their own (Delete, arrows) are no typing.
            if (key->key() == Qt::Key_F1 || key->key() == Qt::Key_Delete) {
                return FilterForm::eventFilter(watched, e);
            }
            const QString text = key->text();
            if (!text.isEmpty()) {
                const int code = text.at(0).unicode();
                if (!frmFilter400Rules::AcceptPercentKey(txtPer[i]->text().toStdString(), code,
                                                         m_flags[i])) {
                    return true;
                }
            }
        } else if (e->type() == QEvent::KeyRelease) {
            const std::string text = txtPer[i]->text().toStdString();
            const std::string after = frmFilter400Rules::AfterPercentKey(text);
            if (after != text) {
                txtPer[i]->setText(QString::fromStdString(after));
            }
        } else if (e->type() == QEvent::FocusOut) {
            // Leaving for OK is checked by OK itself.
            if (QApplication::focusWidget() != cmdOK) {
                ValidatePercent(i);
            }
        }
    }
    return FilterForm::eventFilter(watched, e);
}

#include "reports/materialplan/frmFirter409.h"

#include "core/LocalDb.h"
#include "core/MMTS.h"
#include "core/MRpt.h"
#include "core/MRptPlan.h"
#include "core/dialogs/PlanListView.h"
#include "core/dialogs/frmList.h"
#include "core/modVydLogMsg.h"
#include "platform/ado/Recordset.h"
#include "platform/automation/Automation.h"
#include "platform/automation/ItemList.h"
#include "platform/automation/NamedValues.h"
#include "platform/files/IniStore.h"
#include "platform/ui/QtDates.h"
#include "reports/taskorder/TaskOrderPickers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using Rules = frmFirter409Rules;

constexpr const char* kLevelIndex = "norvLevelBox";

FilterForm::Options OptionsFor(const std::string& subId) {
    FilterForm::Options options;
    options.caption = "在制品存量统计表";
    options.helpTopic = Rules::HelpTopic(subId);
    return options;
}

std::string YMD(const QDateEdit* picker) {
    return FormatDateYMD(QtDates::SerialOf(picker->date()));
}

// A stored date into a picker; a date before the picker's earliest gives the earliest.
void ApplyStoredDate(QDateEdit* picker, const std::string& text) {
    const QDate date = QtDates::DateOf(ParseDate(TrimText(text)));
    picker->setDate(date < picker->minimumDate() ? picker->minimumDate() : date);
}

} // namespace

frmFirter409::frmFirter409(QWidget* parent)
    : FilterForm(OptionsFor(GetPropsValue("SUBID")), parent) {
    resize(9615 / 15, 5505 / 15);
    QWidget* page = ConditionPage();
    auto* column = new QVBoxLayout(page);

    auto* fraPeriod = new QGroupBox(page);
    fraPeriod->setObjectName("fraPeriod");
    auto* dates = new QGridLayout(fraPeriod);
    DtpBDate = NewDatePicker("DtpBDate", fraPeriod);
    DtpEDate = NewDatePicker("DtpEDate", fraPeriod);
    const QDate earliest(1753, 1, 1);
    DtpBDate->setMinimumDate(earliest);
    DtpEDate->setMinimumDate(earliest);
    dates->addWidget(NewCaptionLabel("Label1", "制单日期从:", fraPeriod), 0, 0);
    dates->addWidget(DtpBDate, 0, 1);
    dates->addWidget(NewCaptionLabel("Label2", "至:", fraPeriod), 0, 2);
    dates->addWidget(DtpEDate, 0, 3);
    column->addWidget(fraPeriod);

    auto* fraItem = new QGroupBox(page);
    fraItem->setObjectName("fraItem");
    auto* ranges = new QGridLayout(fraItem);
    auto codeRow = [&](int row, const char* labelName, const std::string& text, const char* toName,
                       int first) {
        QLabel* l = NewCaptionLabel(labelName, text, fraItem);
        const CodeBox from = NewCodeBox(first, fraItem);
        const CodeBox to = NewCodeBox(first + 1, fraItem);
        ranges->addWidget(l, row, 0);
        ranges->addWidget(from.box, row, 1);
        ranges->addWidget(from.button, row, 2);
        ranges->addWidget(NewCaptionLabel(toName, "至:", fraItem), row, 3);
        ranges->addWidget(to.box, row, 4);
        ranges->addWidget(to.button, row, 5);
        return l;
    };
    codeRow(0, "Label4", "物料代码:", "Label18", 0);
    codeRow(1, "Label3", "产品代码:", "Label17", 2);
    Label8 = codeRow(2, "Label8", "生产任务单:", "Label16", 4);
    Label9 = codeRow(3, "Label9", "下达生产车间:", "Label15", 6);
    Label10 = codeRow(4, "Label10", "委外加工单位:", "Label14", 8);
    column->addWidget(fraItem);

    auto* lists = new QGridLayout;
    auto newList = [page](const char* name) {
        auto* list = new QComboBox(page);
        list->setObjectName(name);
        return list;
    };
    lblStatus = NewCaptionLabel("lblStatus", "单据状态:", page);
    cmbCheckState = newList("cmbCheckState");
    Label12 = NewCaptionLabel("Label12", "挂起标志:", page);
    cmbSuspend = newList("cmbSuspend");
    cmbCheckMode = newList("cmbCheckMode");
    cobSum = newList("cobSum");
    lists->addWidget(lblStatus, 0, 0);
    lists->addWidget(cmbCheckState, 0, 1);
    lists->addWidget(Label12, 0, 2);
    lists->addWidget(cmbSuspend, 0, 3);
    lists->addWidget(NewCaptionLabel("Label6", "在制品范围:", page), 1, 0);
    lists->addWidget(cmbCheckMode, 1, 1);
    lists->addWidget(NewCaptionLabel("Label11", "汇总依据:", page), 1, 2);
    lists->addWidget(cobSum, 1, 3);
    column->addLayout(lists);
    column->addStretch(1);

    // The grouping controls exist but are never shown, filled or read into the criteria.
    auto* frame1 = new QGroupBox(page);
    frame1->setObjectName("Frame1");
    auto* group = new QGridLayout(frame1);
    cmbGroupBy = new QComboBox(frame1);
    cmbGroupBy->setObjectName("cmbGroupBy");
    group->addWidget(NewCaptionLabel("Label5", "汇总依据:", frame1), 0, 0);
    group->addWidget(cmbGroupBy, 0, 1);
    group->addWidget(NewCaptionLabel("Label7", "类别级次:", frame1), 1, 0);
    group->addWidget(NewCaptionLabel("Label13", "至:", frame1), 1, 2);
    for (int i = 0; i < 2; ++i) {
        txtlevel[i] = new QLineEdit(frame1);
        txtlevel[i]->setObjectName(QString("txtlevel(%1)").arg(i));
        txtlevel[i]->setProperty(kLevelIndex, i);
        txtlevel[i]->installEventFilter(this);
        group->addWidget(txtlevel[i], 1, 1 + 2 * i);
        connect(txtlevel[i], &QLineEdit::textChanged, this, [this] { ApplyLevels(false); });
    }
    udBLevel = new QSpinBox(frame1);
    udBLevel->setObjectName("udBLevel");
    udELevel = new QSpinBox(frame1);
    udELevel->setObjectName("udELevel");
    chkGroupBy = new QCheckBox(QString::fromUtf8("分级汇总"), frame1);
    chkGroupBy->setObjectName("chkGroupBy");
    chkOnlyShowSum = new QCheckBox(QString::fromUtf8("仅显示汇总行"), frame1);
    chkOnlyShowSum->setObjectName("chkOnlyShowSum");
    group->addWidget(chkGroupBy, 2, 0);
    group->addWidget(chkOnlyShowSum, 2, 1);
    frame1->setVisible(false);

    connect(cmbCheckState, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this] { OnStatusClick(); });

    // The INI keys, in the order they are written when the dialog closes.
    AddDateCriterion("BDate", DtpBDate, true);
    AddDateCriterion("EDate", DtpEDate, true);
    const char* const codeKeys[] = {"BItem", "EItem", "BPItem", "EPItem", "BCust",
                                    "ECust", "BDept", "EDept",  "BSuply", "ESuply"};
    for (int i = 0; i < 10; ++i) {
        AddTextCriterion(codeKeys[i], CodeBoxAt(i));
    }
    AddListCriterion("cobSum", cobSum);
    AddListCriterion("CheckState", cmbCheckState);
    AddListCriterion("CheckItemMode", cmbCheckMode);
    AddListCriterion("SuspendState", cmbSuspend);
}

void frmFirter409::LoadCaptions() {
    // Errors while the captions load are ignored, each caption on its own.
    try {
        LoadSubID();
    } catch (const std::exception&) {
    }
    m_bLoading = true;
    for (auto& [label, text] : m_captions) {
        std::string caption = text;
        if (label == Label8) {
            caption = Rules::OrderLabel(g_sSubID);
        }
        label->setText(QString::fromStdString(LocalizeText(caption)));
    }
    chkGroupBy->setText(QString::fromStdString(LocalizeText("分级汇总")));
    chkOnlyShowSum->setText(QString::fromStdString(LocalizeText("仅显示汇总行")));
}

void frmFirter409::FillList(QComboBox* list, const std::vector<std::string>& entries) {
    const QSignalBlocker quiet(list);
    list->clear();
    for (const std::string& entry : entries) {
        list->addItem(QString::fromStdString(LocalizeText(entry)));
    }
    list->setCurrentIndex(-1);
}

bool frmFirter409::SetListIndex(QComboBox* list, const std::string& text) {
    int index = -1;
    if (!Rules::ListIndexFrom(text, list->count(), index)) {
        return false;
    }
    list->setCurrentIndex(index);
    return true;
}

void frmFirter409::OnStatusClick() {
    try {
        const Rules::SuspendState state =
            Rules::SuspendAfterStatus(g_sSubID, cmbCheckState->currentIndex());
        if (state.clear) {
            Label12->setEnabled(false);
            cmbSuspend->clear();
        }
        if (state.forceIndex >= 0 && state.forceIndex < cmbSuspend->count()) {
            cmbSuspend->setCurrentIndex(state.forceIndex);
        }
        cmbSuspend->setEnabled(state.enabled);
    } catch (const std::exception&) {
    }
}

// --- Criteria from the INI section --------------------------------------------------------

void frmFirter409::GetCondition() {
    m_Result = std::make_shared<NamedValues>();
    m_Result->SetValue("OK", false);
    IniStore& ini = IniStore::Instance();
    ini.SetFileName(IniFileName());
    const std::string section = IniSection();
    auto read = [&](const std::string& key, const std::string& fallback) {
        return ini.ReadValue(section, key, fallback);
    };
    const std::string today = FormatDateYMD(g_dSysDate);
    ApplyStoredDate(DtpBDate, read("BDate", today));
    ApplyStoredDate(DtpEDate, read("EDate", today));
    udBLevel->setMaximum(5);
    udELevel->setMaximum(5);
    const char* const codeKeys[] = {"BItem", "EItem", "BPItem", "EPItem", "BCust",
                                    "ECust", "BDept", "EDept",  "BSuply", "ESuply"};
    for (int i = 0; i < 10; ++i) {
        CodeBoxAt(i)->setText(QString::fromStdString(read(codeKeys[i], "")));
    }

    // From here a step that fails is skipped.
    const bool subc = Rules::IsSubcontract(g_sSubID);
    try {
        FillList(cmbCheckState, Rules::StatusEntries(g_sSubID));
        const std::string stored = read("CheckState", "0");
        if (subc) {
            SetListIndex(cmbCheckState, stored);
        } else if (m_bStatusVisible) {
            const int index = Rules::StatusIndexFromIni(stored, cmbCheckState->count());
            if (index >= -1) {
                cmbCheckState->setCurrentIndex(index);
            }
        } else {
            cmbCheckState->setCurrentIndex(m_lStatusValue);
            cmbCheckState->setVisible(false);
            lblStatus->setVisible(false);
        }
    } catch (const std::exception&) {
    }
    try {
        const bool enabled = cmbSuspend->isEnabled();
        FillList(cmbSuspend, Rules::SuspendEntries(g_sSubID));
        if (subc) {
            cmbSuspend->setEnabled(false);
        } else {
            cmbSuspend->setEnabled(enabled);
            SetListIndex(cmbSuspend, read("SuspendState", "0"));
        }
    } catch (const std::exception&) {
    }
    try {
        FillList(cmbCheckMode, Rules::ScopeEntries());
        SetListIndex(cmbCheckMode, read("CheckItemMode", "0"));
    } catch (const std::exception&) {
    }
    try {
        FillList(cobSum, Rules::SummaryEntries(m_sSubID));
        SetListIndex(cobSum, read("cobSum", "0"));
    } catch (const std::exception&) {
    }
}

// --- Schemes ------------------------------------------------------------------------------

void frmFirter409::GetProjectData(const std::string& strProjName) {
    std::shared_ptr<Recordset> rows;
    bool loaded = false;
    try {
        rows = ReadSchemeValues(strProjName);
        if (rows) {
            const std::string today = FormatDateYMD(g_dSysDate);
            for (const Rules::SchemeRow& row : Rules::SchemeRows(g_sSubID)) {
                using F = Rules::SchemeField;
                if (row.field == F::BeginDate) {
                    ApplyStoredDate(DtpBDate, GetPlanItem(rows, row.key, today));
                } else if (row.field == F::EndDate) {
                    ApplyStoredDate(DtpEDate, GetPlanItem(rows, row.key, today));
                }
            }
            // The range boxes: those of the key set, and outside module SUBC the
            // processing-unit boxes, which schemes of those modules do not hold.
            const bool subc = Rules::IsSubcontract(g_sSubID);
            const std::vector<Rules::SchemeRow> keys = Rules::SchemeRows(g_sSubID);
            for (int i = 0; i < 10; ++i) {
                std::string key;
                for (const Rules::SchemeRow& row : keys) {
                    if (static_cast<int>(row.field) ==
                        static_cast<int>(Rules::SchemeField::Code0) + i) {
                        key = row.key;
                    }
                }
                if (key.empty()) {
                    if (subc) {
                        continue; // the workshop boxes stay
                    }
                    key = i == 8 ? "BSuply" : i == 9 ? "ESuply" : "";
                }
                CodeBoxAt(i)->setText(QString::fromStdString(GetPlanItem(rows, key, "")));
            }
            loaded = true;
        }
    } catch (const std::exception&) {
        rows.reset();
        loaded = false;
    }
    if (!loaded) {
        GetCondition();
    } else {
        const bool subc = Rules::IsSubcontract(g_sSubID);
        auto apply = [&](QComboBox* list, const char* key) {
            try {
                SetListIndex(list, GetPlanItem(rows, key, "0"));
            } catch (const std::exception&) {
            }
        };
        apply(cmbCheckState, subc ? "CheckStateSub" : "CheckState");
        apply(cobSum, subc ? "cobSumSub" : "cobSum");
        if (!subc) {
            apply(cmbSuspend, "SuspendState");
        }
        rows.reset();
    }
    if (m_bLoading) {
        // The last steps of loading: hide the other module's schemes, fix the module's ranges.
        m_bLoading = false;
        FilterPlanList();
        ShowBillType();
    }
}

void frmFirter409::SaveProfile(const std::string& strProjName) {
    try {
        const std::string plan = NewSchemeProfile(strProjName);
        for (const Rules::SchemeRow& row : Rules::SchemeRows(g_sSubID)) {
            using F = Rules::SchemeField;
            std::string value;
            switch (row.field) {
            case F::BeginDate:
                value = YMD(DtpBDate);
                break;
            case F::EndDate:
                value = YMD(DtpEDate);
                break;
            case F::Status:
                value = std::to_string(cmbCheckState->currentIndex());
                break;
            case F::Suspend:
                value = std::to_string(cmbSuspend->currentIndex());
                break;
            case F::Summary:
                value = std::to_string(cobSum->currentIndex());
                break;
            case F::System:
                value = Rules::SystemValue(g_sSubID);
                break;
            default:
                value = CodeBoxAt(static_cast<int>(row.field) - static_cast<int>(F::Code0))
                            ->text()
                            .toStdString();
            }
            AddSchemeRow(plan, row.key, value);
        }
        StoreSchemeProfile();
    } catch (const std::exception& error) {
        ShowError(error);
    }
}

void frmFirter409::FilterPlanList() {
    std::shared_ptr<Recordset> rows = MiddleTier::Getdata(Rules::OtherModulePlansQuery(g_sSubID));
    try {
        if (!rows || rows->RecordCount() == 0) {
            return;
        }
        std::vector<std::string> names;
        rows->MoveFirst();
        while (!rows->IsEOF()) {
            names.push_back(rows->Value(size_t{0}).ToString());
            rows->MoveNext();
        }
        for (int i = lvwProject->ItemCount(); i >= 1; --i) {
            const std::string text = lvwProject->ItemText(i);
            for (const std::string& name : names) {
                if (EqualsNoCase(text, name)) {
                    delete lvwProject->takeItem(i - 1);
                    break;
                }
            }
        }
        rows->Close();
    } catch (const std::exception&) {
    }
}

void frmFirter409::ShowBillType() {
    const int32_t handle = LogProcStart("NorvShopRpt.frmFirter409.ShowBillType");
    const Rules::BillType type = Rules::ShowBillType(g_sSubID);
    if (type.changes) {
        auto setRange = [this](int first, QLabel* label, bool open) {
            for (int i = first; i < first + 2; ++i) {
                if (!open) {
                    CodeBoxAt(i)->clear();
                }
                CodeBoxAt(i)->setEnabled(open);
                if (auto* button = findChild<QToolButton*>(QString("cmdItem(%1)").arg(i))) {
                    button->setEnabled(open);
                }
            }
            label->setEnabled(open);
        };
        setRange(6, Label9, type.deptRangeOpen);
        setRange(8, Label10, type.unitRangeOpen);
        cmbCheckMode->setCurrentIndex(type.scopeIndex);
        cmbCheckMode->setEnabled(false);
    }
    LogProcEnd(handle, 0);
}

// --- OK and Clear -------------------------------------------------------------------------

bool frmFirter409::ValidateCondition() {
    if (!Rules::DatesInOrder(QtDates::SerialOf(DtpBDate->date()),
                             QtDates::SerialOf(DtpEDate->date()))) {
        ShowInfoBox(LocalizeText(Rules::kDateMessage));
        DtpBDate->setDate(DtpEDate->date());
        return false;
    }
    m_Result->SetValue("OK", true);
    m_Result->SetValue("BDate", YMD(DtpBDate));
    m_Result->SetValue("EDate", YMD(DtpEDate));
    const char* const keys[] = {"BItemNumber",  "EItemNumber", "BPItemNumber", "EPItemNumber",
                                "BCustNumber",  "ECustNumber", "BDeptNumber",  "EDeptNumber",
                                "BSuplyNumber", "ESuplyNumber"};
    for (int i = 0; i < 10; ++i) {
        m_Result->SetValue(keys[i], TrimmedText(CodeBoxAt(i)));
    }
    m_Result->SetValue("CheckState", static_cast<int16_t>(cmbCheckState->currentIndex()));
    m_Result->SetValue("CheckMode", static_cast<int16_t>(cmbCheckMode->currentIndex()));
    m_Result->SetValue("cobSum", static_cast<int16_t>(cobSum->currentIndex()));
    m_Result->SetValue("SuspendState", static_cast<int16_t>(cmbSuspend->currentIndex()));
    return true;
}

void frmFirter409::ClearCondition() {
    for (int i = 0; i < 10; ++i) {
        CodeBoxAt(i)->clear();
    }
    const QDate today = QtDates::DateOf(TodaySerial());
    for (QDateEdit* picker : {DtpBDate, DtpEDate}) {
        picker->setDate(today < picker->minimumDate() ? picker->minimumDate() : today);
    }
    if (cobSum->count() > 0) {
        cobSum->setCurrentIndex(0);
    }
    chkGroupBy->setChecked(false);
    if (cmbCheckState->count() > 0) {
        if (cmbCheckState->currentIndex() == 0) {
            OnStatusClick();
        } else {
            cmbCheckState->setCurrentIndex(0);
        }
    }
    if (cmbSuspend->count() > 0) {
        cmbSuspend->setCurrentIndex(0);
    }
}

// --- Lookups and the order picker ---------------------------------------------------------

void frmFirter409::LookupItem(int index, long key) {
    if (key != 0 && key != 118 && key != 119) {
        return;
    }
    if (index == 4 || index == 5) {
        PickTaskOrder(index);
        return;
    }
    const Rules::Lookup lookup = Rules::LookupFor(index);
    TaskOrderPickers::LookupCodeBox(CodeBoxAt(index), lookup.kind, lookup.extra);
}

void frmFirter409::PickTaskOrder(int index) {
    QLineEdit* box = CodeBoxAt(index);
    try {
        const std::string baseInfo = TaskOrderPickers::PickerBaseInfo();
        const std::string local = GetLocalConnectString();
        if (local.empty()) {
            RaiseError(3706, "Provider cannot be found. It may not be properly installed.");
        }
        const bool subc = Rules::IsSubcontract(g_sSubID);
        int32_t interId = 0;
        if (subc) {
            ObjectRef source = CreateObject("NorvClassTpl.DataSrv");
            source->Let("ClassTypeID", Variant(int32_t{1007105}));
            auto filter = std::make_shared<NamedValues>();
            filter->SetValue("HeadSort", "");
            filter->SetValue("EntrySort", "");
            filter->SetValue("SelectPage", ",1,2,3,");
            source->Set("Filter", filter);
            source->Let("LinkFilter", Variant(Rules::kSubcontractLinkFilter));
            ObjectRef lookup = CreateObject("NorvClassLookUp.BillLookUp");
            lookup->Let("ClassTypeID", Variant(int32_t{1007105}));
            lookup->Let("CanSelectMultiRows", Variant(false));
            lookup->Set("DataSrv", source);
            if (!lookup->Call("Lookup").ToBoolean()) {
                return;
            }
            auto rows = lookup->Get("vectReturn").As<ItemList>();
            if (!rows || rows->Count() == 0) {
                return;
            }
            interId = rows->Item(1).ToObject()->Get("Value", {Variant("FInterID")}).ToLong();
        } else {
            frmList picker;
            picker.SetBaseInfo(baseInfo);
            picker.SetListID(36);
            picker.SetListShowStatus(2);
            picker.SetLocalCnn(local);
            picker.SetMultiSelect(false);
            const int status = cmbCheckState->currentIndex();
            const std::string billType = Rules::DestBillTransType(status);
            if (!billType.empty()) {
                picker.SetDestBillTransType(billType);
            }
            picker.SetFilter(Rules::TaskOrderFilter(g_sSubID, status, cmbSuspend->currentIndex(),
                                                    YMD(DtpBDate), YMD(DtpEDate)));
            picker.SetFreeFilter(true);
            picker.InitData();
            picker.Show();
            QCoreApplication::processEvents();
            if (!picker.OK()) {
                return;
            }
            std::shared_ptr<ItemList> rows = picker.Selected();
            if (!rows || rows->Count() == 0) {
                return;
            }
            interId = rows->Item(1).ToObject()->Get("Value", {Variant("FInterID")}).ToLong();
        }
        std::string number;
        if (TaskOrderPickers::ReadFirstValue(Rules::BillNumberQuery(subc, interId), number)) {
            box->setText(QString::fromStdString(number));
        }
    } catch (const AutomationError& error) {
        ShowInfoBox(LocalizeText(error.Description()));
    } catch (const std::exception& error) {
        ShowInfoBox(LocalizeText(error.what()));
    }
}

// --- The level boxes ----------------------------------------------------------------------

void frmFirter409::ApplyLevels(bool asText) {
    if (m_bInLevels) {
        return;
    }
    m_bInLevels = true;
    try {
        std::string begin = txtlevel[0]->text().toStdString();
        std::string end = txtlevel[1]->text().toStdString();
        Rules::CorrectLevels(begin, end, udBLevel->maximum(), asText);
        if (begin != txtlevel[0]->text().toStdString()) {
            txtlevel[0]->setText(QString::fromStdString(begin));
        }
        if (end != txtlevel[1]->text().toStdString()) {
            txtlevel[1]->setText(QString::fromStdString(end));
        }
    } catch (const std::exception&) {
    }
    m_bInLevels = false;
}

bool frmFirter409::eventFilter(QObject* watched, QEvent* e) {
    if (watched->property(kLevelIndex).isValid()) {
        auto* box = static_cast<QLineEdit*>(watched);
        if (e->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(e);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                focusNextChild();
                return true;
            }
            const QString text = key->text();
            if (!text.isEmpty() && key->key() != Qt::Key_Backspace &&
                !(text.at(0) >= '0' && text.at(0) <= '9')) {
                return true;
            }
        } else if (e->type() == QEvent::FocusIn) {
            box->selectAll();
        } else if (e->type() == QEvent::FocusOut) {
            ApplyLevels(true);
        }
    }
    return FilterForm::eventFilter(watched, e);
}

#include "platform/suite/ICList.h"

#include "platform/ado/Recordset.h"
#include "platform/automation/Automation.h"
#include "platform/automation/AutomationError.h"
#include "platform/automation/ItemList.h"
#include "platform/automation/NamedValues.h"
#include "platform/suite/SuiteDatabase.h"
#include "platform/suite/SuiteText.h"
#include "platform/ui/ICListView.h"

#include <map>

namespace {

struct ListDefinition {
    std::string name;
    std::string fields;
    std::string from;
    std::string orderBy;
    std::map<std::string, std::string> captions; // field name in capitals -> column caption
};

// The lists the shop-floor dialogs open, unless ICListDefine defines them otherwise.
bool BuiltInList(int32_t listID, ListDefinition& def) {
    const std::string item = " LEFT JOIN t_ICItem i ON i.FItemID = ";
    switch (listID) {
    case 36:
        def = {"生产任务单",
               "v1.FInterID AS FInterID, 0 AS FEntryID, v1.FBillNo AS FBillNo, v1.FDate AS FDate, "
               "i.FNumber AS FItemNumber, i.FName AS FItemName, v1.FQty AS FQty, "
               "v1.FStatus AS FStatus",
               "ICMO v1" + item + "v1.FItemID", "v1.FBillNo"};
        return true;
    case 32:
        def = {"销售订单",
               "v1.FInterID AS FInterID, e.FEntryID AS FEntryID, v1.FBillNo AS FBillNo, "
               "v1.FDate AS FDate, i.FNumber AS FItemNumber, i.FName AS FItemName, "
               "e.FQty AS FQty, v1.FStatus AS FStatus",
               "SEOrder v1 INNER JOIN SEOrderEntry e ON e.FInterID = v1.FInterID" + item +
                   "e.FItemID",
               "v1.FBillNo, e.FEntryID"};
        return true;
    case 603:
        def = {"生产任务汇报",
               "v1.FInterID AS FInterID, e.FEntryID AS FEntryID, v1.FBillNo AS FBillNo, "
               "v1.FDate AS FDate, i.FNumber AS FItemNumber, i.FName AS FItemName, "
               "e.FQtyFinish AS FQty, v1.FStatus AS FStatus",
               "ICMORpt v1 INNER JOIN ICMORptEntry e ON e.FInterID = v1.FInterID" + item +
                   "e.FItemID",
               "v1.FBillNo, e.FEntryID"};
        return true;
    default:
        return false;
    }
}

// A column's caption: the list definition's, else the built-in one in the user's language,
// else the field's name.
QString Caption(const ListDefinition& def, const std::string& field) {
    static const std::map<std::string, const char*> builtIn = {
        {"FBILLNO", "单据编号"},   {"FDATE", "日期"}, {"FITEMNUMBER", "物料代码"},
        {"FITEMNAME", "物料名称"}, {"FQTY", "数量"},  {"FSTATUS", "状态"},
    };
    const std::string upper = UpperAscii(field);
    if (auto own = def.captions.find(upper); own != def.captions.end()) {
        return QString::fromStdString(own->second);
    }
    auto it = builtIn.find(upper);
    return it != builtIn.end() ? QString::fromStdString(SuiteText::Localize(it->second))
                               : QString::fromStdString(field);
}

// The text of a definition's column in the user's language where it has one: FName (or
// FName_CHT, FName_EN), FCaption (or FCaption_CHT, FCaption_EN).
std::string Localised(Recordset& definition, const std::string& column) {
    const std::string language = SuiteText::Language();
    const std::string field =
        language == "CHT" ? column + "_CHT" : (language == "EN" ? column + "_EN" : column);
    if (field != column && definition.Fields().IndexOf(field) >= 0) {
        const Variant text = definition.Value(field);
        if (!text.IsNull() && !TrimText(text.ToString()).empty()) {
            return text.ToString();
        }
    }
    return definition.Value(column).ToString();
}

std::string StatusText(int32_t listID, const Variant& status) {
    static const std::map<int32_t, std::map<int32_t, const char*>> texts = {
        {36, {{0, "计划"}, {5, "确认"}, {1, "下达"}, {2, "下达"}, {3, "结案"}}},
        {32, {{0, "未审核"}, {1, "审核"}, {2, "部分关联"}, {3, "关闭"}}},
        {603, {{0, "未审核"}, {1, "审核"}}},
    };
    if (status.IsNull() || status.IsEmpty()) {
        return {};
    }
    auto list = texts.find(listID);
    if (list != texts.end()) {
        auto t = list->second.find(status.ToLong());
        if (t != list->second.end()) {
            return SuiteText::Localize(t->second);
        }
    }
    return status.ToString();
}

std::string CellText(const Variant& v) {
    if (v.IsNull() || v.IsEmpty()) {
        return {};
    }
    if (v.Type() == VarType::Date) {
        return FormatDateYMD(v.ToDate());
    }
    if (v.Type() == VarType::Double) {
        return FormatDouble(v.ToDouble());
    }
    return v.ToString();
}

} // namespace

ICList::ICList() {
    auto text = [](std::string& member) {
        return std::make_pair([&member] { return Variant(member); },
                              [&member](const Variant& v) { member = v.ToString(); });
    };
    auto whole = [](int32_t& member) {
        return std::make_pair([&member] { return Variant(member); },
                              [&member](const Variant& v) { member = v.ToLong(); });
    };
    auto flag = [](bool& member) {
        return std::make_pair([&member] { return Variant(member); },
                              [&member](const Variant& v) { member = v.ToBoolean(); });
    };
    auto define = [this](const std::string& name, auto accessors) {
        DefineProperty(name, accessors.first, accessors.second);
    };
    define("DestBillTransType", text(m_sDestBillTransType));
    define("SystemName", text(m_sSystemName));
    define("ListShowStatus", whole(m_lListShowStatus));
    define("SelectFlag", whole(m_lSelectFlag));
    define("ListID", whole(m_lListID));
    define("BaseInfo", text(m_sBaseInfo));
    define("MultiSelect", flag(m_bMultiSelect));
    define("CanSelectMultiRow", flag(m_bCanSelectMultiRow));
    define("Filter", text(m_sFilter));
    define("FreeFilter", flag(m_bFreeFilter));
    define("LocalCnn", text(m_sLocalCnn));
    define("Embedded", flag(m_bEmbedded));
    DefineMethod("LoadList", [this](VariantArgs&) {
        LoadList();
        return Variant();
    });
    DefineProperty("Loaded", [this] { return Variant(m_bLoaded); });
    DefineProperty("ListInfo", [this] { return Variant(ListInfo()); });
    DefineProperty("CanSelect", [this] { return Variant(CanSelect()); });
    DefineMethod("Selected", [this](VariantArgs&) { return Variant(Selected()); });
    DefineMethod("Release", [this](VariantArgs&) {
        m_rows.clear();
        if (m_view) {
            m_view->SetRows({});
        }
        return Variant();
    });
}

ICList::~ICList() {
    if (m_view) {
        QObject::disconnect(m_view, &ICListView::Action, nullptr, nullptr);
        if (m_view->parent() == nullptr) {
            delete m_view.data(); // no window adopted the view
        }
    }
}

QWidget* ICList::View() {
    if (!m_view) {
        m_view = new ICListView;
        m_view->Localize([](const QString& text) { return SuiteText::Localize(text); });
        QObject::connect(m_view, &ICListView::Action, m_view,
                         [this](const QString& action) { RaiseAction(action.toStdString()); });
    }
    return m_view;
}

std::shared_ptr<Recordset> ICList::RunQuery(const std::string& connection, const std::string& sql) {
    return SuiteDatabase::RunBatch(connection, sql);
}

void ICList::LoadList() {
    m_bLoaded = false;
    m_rows.clear();
    const std::string connection = m_sBaseInfo.substr(0, m_sBaseInfo.find('|'));

    ListDefinition def;
    bool known = false;
    {
        SuiteDatabase db(connection);
        if (db.HasTable("ICListDefine")) {
            auto rs =
                db.Query("SELECT * FROM ICListDefine WHERE FListID = ?1", {Variant(m_lListID)});
            if (!rs->IsEOF()) {
                def = {Localised(*rs, "FName"), rs->Value("FFieldList").ToString(),
                       rs->Value("FFromClause").ToString(),
                       rs->Value("FOrderBy").IsNull() ? std::string()
                                                      : rs->Value("FOrderBy").ToString()};
                known = true;
            }
            if (known && db.HasTable("ICListColumn")) {
                auto columns =
                    db.Query("SELECT * FROM ICListColumn WHERE FListID = ?1", {Variant(m_lListID)});
                for (; !columns->IsEOF(); columns->MoveNext()) {
                    def.captions[UpperAscii(columns->Value("FFieldName").ToString())] =
                        Localised(*columns, "FCaption");
                }
            }
        }
    }
    if (!known && BuiltInList(m_lListID, def)) {
        known = true;
        def.name = SuiteText::Localize(def.name);
    }
    if (!known) {
        return;
    }
    m_sListName = def.name;

    // The condition is the calling dialog's SQL on the list's main table (alias v1).
    std::string sql = "SELECT " + def.fields + " FROM " + def.from;
    if (!TrimText(m_sFilter).empty()) {
        sql += " WHERE " + m_sFilter;
    }
    if (!TrimText(def.orderBy).empty()) {
        sql += " ORDER BY " + def.orderBy;
    }
    std::shared_ptr<Recordset> rs = RunQuery(connection, sql);

    QStringList captions;
    std::vector<bool> numbers; // quantities stand right-aligned
    std::vector<size_t> shown;
    const long fieldCount = rs->Fields().Count();
    const long idCol = rs->Fields().IndexOf("FInterID");
    const long entryCol = rs->Fields().IndexOf("FEntryID");
    const long billCol = rs->Fields().IndexOf("FBillNo");
    const long statusCol = rs->Fields().IndexOf("FStatus");
    if (idCol < 0) {
        RaiseError(ErrorNumber::ItemNotFound,
                   "Item cannot be found in the collection corresponding to the requested name "
                   "or ordinal.");
    }
    for (long c = 0; c < fieldCount; ++c) {
        if (c == idCol || c == entryCol) {
            continue;
        }
        shown.push_back(static_cast<size_t>(c));
        const Field& field = *rs->Fields().Item(static_cast<size_t>(c));
        captions << Caption(def, field.Name());
        const FieldType type = field.Type();
        numbers.push_back(c != statusCol &&
                          (type == FieldType::Double || type == FieldType::Decimal ||
                           type == FieldType::Integer || type == FieldType::SmallInt));
    }
    std::vector<QStringList> cells;
    while (!rs->IsEOF()) {
        Row row;
        row.interID = rs->Value(static_cast<size_t>(idCol)).ToLong();
        if (entryCol >= 0 && !rs->Value(static_cast<size_t>(entryCol)).IsNull()) {
            row.entryID = rs->Value(static_cast<size_t>(entryCol)).ToLong();
        }
        if (billCol >= 0) {
            row.billNo = CellText(rs->Value(static_cast<size_t>(billCol)));
        }
        QStringList line;
        for (size_t c : shown) {
            const Variant v = rs->Value(c);
            line << QString::fromStdString(
                static_cast<long>(c) == statusCol ? StatusText(m_lListID, v) : CellText(v));
        }
        cells.push_back(line);
        m_rows.push_back(row);
        rs->MoveNext();
    }
    View();
    m_view->SetColumns(captions, numbers);
    m_view->SetRows(cells);
    m_view->SetMultiSelect(m_bMultiSelect || m_bCanSelectMultiRow);
    m_bLoaded = true;
}

std::shared_ptr<ItemList> ICList::ListInfo() const {
    auto info = std::make_shared<ItemList>();
    auto entry = std::make_shared<NamedValues>();
    entry->SetValue("FListID", Variant(m_lListID));
    entry->SetValue("FName", Variant(m_sListName));
    info->Add(Variant(entry));
    return info;
}

bool ICList::CanSelect() const {
    return m_view && !m_view->SelectedRows().empty();
}

std::shared_ptr<ItemList> ICList::Selected() const {
    auto list = std::make_shared<ItemList>();
    if (!m_view) {
        return list;
    }
    for (int r : m_view->SelectedRows()) {
        const Row& row = m_rows.at(static_cast<size_t>(r));
        auto values = std::make_shared<NamedValues>();
        values->SetValue("FInterID", Variant(row.interID));
        values->SetValue("FEntryID", Variant(row.entryID));
        values->SetValue("FBillNo", Variant(row.billNo));
        list->Add(Variant(values));
    }
    return list;
}

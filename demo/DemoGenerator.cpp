#include "demo/DemoGenerator.h"

#include "demo/DemoBom.h"
#include "demo/DemoOrderSource.h"
#include "demo/DemoRandom.h"
#include "demo/DemoScrap.h"
#include "demo/DemoSchema.h"
#include "demo/DemoSqlWriter.h"
#include "demo/DemoTodayOrders.h"
#include "platform/files/FileReplacement.h"
#include "platform/files/SignalCleanup.h"
#include "platform/tsql/BusyWait.h"
#include "platform/ui/TerminalSafe.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------- dates (automation serials)

int64_t DaysFromCivil(int y, int m, int d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

const int64_t kSerialEpoch = DaysFromCivil(1899, 12, 30);

int Serial(int y, int m, int d) {
    return static_cast<int>(DaysFromCivil(y, m, d) - kSerialEpoch);
}

void Civil(int serial, int& y, int& m, int& d) {
    int64_t z = serial + kSerialEpoch + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// 0 = Sunday .. 6 = Saturday
int WeekDay(int serial) {
    return static_cast<int>(((serial % 7) + 7 + 6) % 7);
}

// Dates are stored as text in the one form the runner writes: 'YYYY-MM-DD HH:MM:SS.mmm'.
std::string DateText(int serial) {
    // the same few thousand days are written millions of times: keep their texts
    static thread_local std::map<int, std::string> cache;
    auto found = cache.find(serial);
    if (found != cache.end()) {
        return found->second;
    }
    int y, m, d;
    Civil(serial, y, m, d);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d 00:00:00.000", y, m, d);
    return cache.emplace(serial, buf).first->second;
}

int TodaySerial() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return Serial(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

std::string Code(const char* prefix, int n, int width = 6) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%s%0*d", prefix, width, n);
    return buf;
}

// A quantity counted in units of 10^-decimals, so that sums reconcile exactly.
struct Ticks {
    static int64_t Scale(int dec) {
        int64_t s = 1;
        for (int i = 0; i < dec; ++i) {
            s *= 10;
        }
        return s;
    }
};

double Round10(double v) {
    return std::round(v * 1e10) / 1e10;
}

// ---------------------------------------------------------------- reference data

struct UnitDef {
    int id;
    int group;
    const char* number;
    const char* name;
    double coefficient;
    bool standard;
};

const UnitDef kUnits[] = {
    {1, 1, "PCS", "个", 1, true},     {2, 1, "BOX", "盒", 10, false},
    {3, 1, "CTN", "箱", 100, false},  {4, 2, "KG", "千克", 1, true},
    {5, 2, "G", "克", 0.001, false},  {6, 2, "T", "吨", 1000, false},
    {7, 3, "M", "米", 1, true},       {8, 3, "CM", "厘米", 0.01, false},
    {9, 3, "ROLL", "卷", 50, false},  {10, 4, "SET", "台", 1, true},
    {11, 4, "LOT", "批", 10, false},  {12, 5, "PC", "件", 1, true},
    {13, 5, "PACK", "包", 20, false},
};

struct GroupDef {
    int id;
    const char* number;
    const char* name;
    int defaultUnit;
};

const GroupDef kGroups[] = {{1, "SL", "数量组", 1},
                            {2, "ZL", "重量组", 4},
                            {3, "CD", "长度组", 7},
                            {4, "TT", "台套组", 10},
                            {5, "JS", "件数组", 12}};

enum class Usage { Pieces, Weight, Length, Sets, Packs };

struct CategoryDef {
    const char* number;
    const char* name;
    int kind; // 0 raw, 1 semi-finished, 2 finished
    int group;
    int baseUnit;
    int productUnit;
    int orderUnit;
    int qtyDecimal;
    Usage usage;
    std::vector<const char*> names;
    std::vector<const char*> models;
};

const std::vector<CategoryDef>& Categories() {
    static const std::vector<CategoryDef> list = {
        {"01.01",
         "钢材",
         0,
         2,
         4,
         4,
         6,
         3,
         Usage::Weight,
         {"冷轧钢板", "热轧钢板", "镀锌钢板", "不锈钢板", "圆钢", "方管", "角钢", "铝合金型材"},
         {"δ1.0", "δ1.5", "δ2.0", "Φ20", "Φ32", "40×40×2", "6063-T5"}},
        {"01.02",
         "标准件",
         0,
         1,
         1,
         2,
         3,
         0,
         Usage::Pieces,
         {"六角螺栓", "六角螺母", "平垫圈", "弹簧垫圈", "自攻螺钉", "抽芯铆钉", "圆柱销"},
         {"M4×10", "M5×12", "M6×20", "M8×25", "M10×30", "ST4.2×16"}},
        {"01.03",
         "电子元件",
         0,
         1,
         1,
         2,
         3,
         0,
         Usage::Pieces,
         {"贴片电阻", "电解电容", "整流二极管", "三极管", "集成电路", "继电器", "接插件"},
         {"10kΩ 0603", "100μF 25V", "1N4007", "S8050", "LM358", "JQC-3FF", "XH2.54-4P"}},
        {"01.04",
         "线缆",
         0,
         3,
         7,
         9,
         9,
         2,
         Usage::Length,
         {"电源线", "屏蔽线", "排线", "漆包线", "硅胶线"},
         {"RVV 3×1.5", "RVVP 2×0.5", "2651-10P", "QZ-2 0.8", "AWG18"}},
        {"01.05",
         "塑胶件",
         0,
         1,
         1,
         2,
         3,
         0,
         Usage::Pieces,
         {"塑料外壳", "橡胶密封圈", "硅胶按键", "尼龙扎带", "透明视窗"},
         {"ABS 白色", "NBR Φ30", "8键", "3×150", "PC 2mm"}},
        {"01.06",
         "包装材料",
         0,
         5,
         12,
         13,
         13,
         0,
         Usage::Packs,
         {"瓦楞纸箱", "泡沫衬垫", "使用说明书", "产品合格证", "条码标签"},
         {"五层 600×400", "EPE", "A5", "80×50", "40×30"}},
        {"02.01",
         "机加件",
         1,
         1,
         1,
         2,
         3,
         0,
         Usage::Pieces,
         {"电机转子", "定子铁芯", "传动轴", "齿轮", "端盖", "电机座"},
         {"Y-90", "Y-112", "Φ25×320", "m2 z36", "铸铝", "HT200"}},
        {"02.02",
         "组件",
         1,
         1,
         1,
         2,
         3,
         0,
         Usage::Pieces,
         {"控制板组件", "电源模块", "风叶组件", "底座组件", "面板组件", "显示板组件"},
         {"V1.2", "24V 5A", "Φ300", "标准型", "触摸式", "LED"}},
        {"03.01",
         "家用电器",
         2,
         4,
         10,
         11,
         11,
         0,
         Usage::Sets,
         {"空气净化器", "落地电风扇", "超声波加湿器", "家用除湿机", "油汀电暖器"},
         {"KJ-200", "FS-40", "JS-45", "CF-12", "NY-2200"}},
        {"03.02",
         "工业产品",
         2,
         4,
         10,
         10,
         10,
         0,
         Usage::Sets,
         {"离心水泵", "工业风机", "电气控制柜", "通用变频器", "齿轮减速机"},
         {"IS65-50", "4-72-4A", "XL-21", "VF-7.5kW", "WPA-80"}},
    };
    return list;
}

const char* kSurnames[] = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周", "徐", "孙",
                           "马", "朱", "胡", "郭", "何", "高", "林", "罗", "郑", "梁", "谢", "宋",
                           "唐", "许", "韩", "冯", "邓", "曹", "彭", "曾", "肖", "田", "董", "袁"};
const char* kGiven[] = {"伟",   "芳",   "娜",   "秀英", "敏",   "静",   "丽",   "强",
                        "磊",   "军",   "洋",   "勇",   "艳",   "杰",   "娟",   "涛",
                        "明",   "超",   "秀兰", "霞",   "平",   "刚",   "建华", "志强",
                        "海燕", "国庆", "玉梅", "晓东", "春生", "文斌", "立新", "红"};
const char* kCities[] = {"苏州", "无锡", "常州", "宁波", "东莞", "佛山", "温州", "昆山",
                         "嘉兴", "台州", "中山", "绍兴", "杭州", "合肥", "青岛", "厦门"};
const char* kWords[] = {"精工", "华联", "宏达", "永信", "金鑫", "恒通", "瑞丰", "德胜",
                        "鼎盛", "富源", "兴隆", "天成", "联创", "博远", "汇通", "众诚"};
const char* kSupplierKinds[] = {"机械有限公司",     "电子有限公司",   "五金制品厂",
                                "塑胶制品有限公司", "金属表面处理厂", "包装材料有限公司"};
const char* kCustomerKinds[] = {"电器有限公司", "贸易有限公司", "商贸公司", "机电设备有限公司",
                                "家电连锁有限公司"};

// Fixed sub-message ids that the bills refer to. The reports name production types both ways:
// by id (1054, 1055, 11059 and 11060 are the task orders proper, 11060 alone the repair module's)
// and by code (LX1, LX2, LX4 and LX6 are internal work), so each of these ids carries that code.
constexpr int kTypeNormal = 1054;       // LX1
constexpr int kTypeRework = 1055;       // LX2
constexpr int kTypeOutside = 1056;      // LX3
constexpr int kTypeTraced = 1057;       // LX7
constexpr int kTypeTracedRework = 1058; // LX5
constexpr int kTypeAssembly = 11059;    // LX4
constexpr int kTypeRepair = 11060;      // LX6, the repair module's task orders
// Kinds of resource: the machine lookup lists the resources of these two kinds.
constexpr int kResourceDevice = 11063;
constexpr int kResourceLine = 11079;
constexpr int kMaterialOrdinary = 371;
constexpr int kMaterialGraded = 374;

// ---------------------------------------------------------------- the factory's model

struct Item {
    int id = 0;
    std::string number, shortNumber, name, model;
    int kind = 0;
    int category = 0;
    int group = 0, unit = 0, productUnit = 0, orderUnit = 0;
    int qtyDecimal = 0, priceDecimal = 2;
    double productCoef = 1, orderCoef = 1;
    Usage usage = Usage::Pieces;
    int bom = 0;
    struct Child {
        size_t item;
        double usage;
        double scrapPct;
        std::string position;
    };
    std::vector<Child> children;
    double price = 0;
};

struct Department {
    int id;
    std::string number, name;
    int parent;
    int level;
    bool workshop;
};

struct SalesLine {
    int order;
    int entry;
    std::string billNo;
    size_t item;
};

struct Origin { // what a planned order was planned for
    int forecast = 0, sale = 0, entry = 0;
};

class Factory {
public:
    Factory(const DemoOptions& options, DemoSqlWriter& db)
        : m_rnd(options.seed), m_rndParts(options.seed ^ kPartsStream), m_db(db),
          m_nOrders(std::max(1, options.orders)) {
        m_anchor = options.anchorDate > 0 ? static_cast<int>(options.anchorDate) : TodaySerial();
        int y, m, d;
        Civil(m_anchor, y, m, d);
        m_anchor = Serial(y, m, 1) + 14; // the middle of the anchor month
        m_year = y;
    }

    DemoSummary Build();

private:
    // sizes
    int Scaled(int base, int per, int cap) const { return std::min(cap, base + m_nOrders / per); }
    int NextBill() { return m_nextBill++; }
    int NextSubMessage() { return m_nextSubMessage++; }

    void Settings();
    void Users();
    void Types();
    void Units();
    void SubMessages();
    void Departments();
    void People();
    void Partners();
    void Stocks();
    void Resources();
    void ItemsAndBoms();
    void Calendar();
    void SalesAndForecasts();
    void TaskOrders();
    void SubcontractOrders();
    void FreeRequisitions();
    void Inventory();
    void Lists();
    void ProcessedParts();

    void ItemRow(int id, int classId, const std::string& number, const std::string& shortNumber,
                 const std::string& name, int parent, int level, bool detail);
    std::string PersonName();
    std::string Chinese(const char* const* list, size_t n) {
        return list[static_cast<size_t>(m_rnd.Between(0, static_cast<int>(n) - 1))];
    }

    // Writes one plan-line's issue as requisition lines; returns the bills created.
    double Qty(const Item& item, int64_t ticks) const {
        return static_cast<double>(ticks) / static_cast<double>(Ticks::Scale(item.qtyDecimal));
    }
    double Aux(const Item& item, double qty) const { return Round10(qty / item.productCoef); }

    DemoRandom m_rnd;
    // The processed parts come last and draw on a stream of their own, so that every row
    // written before them stays what it was before they were added.
    static constexpr uint64_t kPartsStream = 0x243F6A8885A308D3ULL;
    DemoRandom m_rndParts;
    DemoSqlWriter& m_db;
    int m_nOrders;
    int m_anchor = 0;
    int m_year = 0;
    int m_nextBill = 1001;
    int m_nextSubMessage = 40001;
    int m_nextItem = 100001;
    int m_hItem = -1;
    int m_deviceType = 0, m_lineType = 0;

    std::vector<Item> m_items;
    std::vector<size_t> m_raw, m_semi, m_finished;
    std::vector<Department> m_departments;
    std::vector<int> m_workshops;
    std::vector<int> m_suppliers, m_customers, m_employees, m_machines, m_lines;
    std::vector<int> m_teams, m_reasons, m_subcStyles;
    int m_stockRaw = 0, m_stockSemi = 0, m_stockGoods = 0, m_stockBad = 0, m_stockSubc = 0;
    std::vector<SalesLine> m_salesLines;
    std::map<size_t, std::vector<size_t>> m_salesByItem; // item -> sales line indexes
    std::vector<std::pair<int, int>> m_forecastLines;    // (bill, entry)
    std::vector<int> m_forecastItems;
    std::map<int, int> m_itemIndex;           // item id -> index
    std::map<std::string, int> m_categoryIds; // item category code -> its t_Item id

    // running bill numbers per kind
    int m_nReq = 0, m_nReceipt = 0, m_nRpt = 0, m_nConsume = 0, m_nScrap = 0, m_nOpRpt = 0,
        m_nSubcIn = 0, m_nSubcOut = 0, m_nPlanned = 0, m_nLock = 0, m_nPpbom = 0, m_nSubcPpbom = 0,
        m_nTransfer = 0;

    DemoSummary m_summary;
};

void Factory::ItemRow(int id, int classId, const std::string& number,
                      const std::string& shortNumber, const std::string& name, int parent,
                      int level, bool detail) {
    if (m_hItem < 0) {
        m_hItem =
            m_db.Prepare("t_Item", {"FItemID", "FItemClassID", "FNumber", "FShortNumber", "FName",
                                    "FFullNumber", "FParentID", "FLevel", "FDetail"});
    }
    m_db.Insert(m_hItem, {int64_t(id), int64_t(classId), number, shortNumber, name, number,
                          int64_t(parent), int64_t(level), int64_t(detail ? 1 : 0)});
}

std::string Factory::PersonName() {
    return Chinese(kSurnames, std::size(kSurnames)) + Chinese(kGiven, std::size(kGiven));
}

// ---------------------------------------------------------------- settings and reference rows

void Factory::Settings() {
    const int h = m_db.Prepare("t_SystemProfile", {"FCategory", "FKey", "FValue", "FDescription"});
    auto row = [&](const char* cat, const char* key, std::string value, const char* text) {
        m_db.Insert(h, {std::string(cat), std::string(key), value, std::string(text)});
    };
    row("IC", "UseShortNumber", "0", "物料以短代码显示");
    row("IC", "PlanCycle", "周", "计划周期");
    row("IC", "StartYear", std::to_string(m_year - 1), "存货启用年度");
    row("IC", "StartPeriod", "1", "存货启用期间");
    row("IC", "UPSTOCKWHENSAVE", "1", "保存时更新库存");
    row("IC", "DoubleUnit", "1", "车间报表计量单位显示方式：0 基本单位，1 基本单位和常用单位");
    row("GL", "TaxRate", "13", "增值税税率(%)");

    const int p = m_db.Prepare("t_PeriodDate", {"FYear", "FPeriod", "FPeriodStart", "FPeriodEnd"});
    for (int y = m_year - 2; y <= m_year + 1; ++y) {
        for (int mo = 1; mo <= 12; ++mo) {
            const int start = Serial(y, mo, 1);
            const int end = (mo == 12 ? Serial(y + 1, 1, 1) : Serial(y, mo + 1, 1)) - 1;
            m_db.Insert(p, {int64_t(y), int64_t(mo), DateText(start), DateText(end)});
        }
    }
}

void Factory::Users() {
    const int u = m_db.Prepare("t_User", {"FUserID", "FName", "FDescription", "FAdministrator"});
    m_db.Insert(u, {int64_t(DemoGenerator::AdminUserID), std::string("演示"),
                    std::string("演示账套管理员，拥有全部权限"), int64_t(1)});
    m_db.Insert(u, {int64_t(DemoGenerator::GuestUserID), std::string("访客"),
                    std::string("没有任何权限的用户"), int64_t(0)});
    m_db.Insert(u, {int64_t(DemoGenerator::ClerkUserID), std::string("车间统计员"),
                    std::string("部分报表权限，只看机加工和电子车间"), int64_t(0)});
    // The clerk holds the report right (0x100000) on object 77, so that it runs the
    // issue-variance report in the usual modules, but not on object 15, which that report
    // asks for in module "jh": one report refused beside those it runs.
    const int r = m_db.Prepare("t_AccessRight", {"FUserID", "FSystemID", "FObjectID", "FAccess"});
    const std::pair<int, int> clerkRights[] = {{15, 0xFF}, {77, 0x1000FF}, {113, 0xFF}, {122, 0xFF}};
    for (const auto& [object, access] : clerkRights) {
        m_db.Insert(r, {int64_t(DemoGenerator::ClerkUserID), int64_t(1016), int64_t(object),
                        int64_t(access)});
    }
}

void Factory::Types() {
    struct Row {
        int id;
        const char *chs, *cht, *en, *table;
    };
    const Row classTypes[] = {
        {-1, "外购入库", "外購入庫", "Purchase receipt", "ICStockBill"},
        {-2, "产品入库", "產品入庫", "Product receipt", "ICStockBill"},
        {-5, "委外加工入库", "委外加工入庫", "Subcontract receipt", "ICStockBill"},
        {-21, "销售出库", "銷售出庫", "Sales delivery", "ICStockBill"},
        {-24, "生产领料", "生產領料", "Production requisition", "ICStockBill"},
        {-28, "委外加工出库", "委外加工出庫", "Subcontract issue", "ICStockBill"},
        {-81, "销售订单", "銷售訂單", "Sales order", "SEOrder"},
        {-85, "生产任务单", "生產任務單", "Production task order", "ICMO"},
        {-88, "生产投料单", "生產投料單", "Production material plan", "PPBOM"},
        {-551, "生产任务汇报单", "生產任務匯報單", "Completion report", "ICMORpt"},
        {-582, "工序汇报单", "工序匯報單", "Operation report", "SHProcRpt"},
        {1002520, "工序流转卡汇报", "工序流轉卡匯報", "Process card report", "SHProcRpt"},
        {1002521, "工序转出单", "工序轉出單", "Operation transfer-out", "ICShop_SubcOut"},
        {1007105, "委外加工任务单", "委外加工任務單", "Subcontract order", "ICSubContract"},
    };
    const int c =
        m_db.Prepare("ICClassType", {"FID", "FName_CHS", "FName_CHT", "FName_EN", "FTableName"});
    for (const auto& r : classTypes) {
        m_db.Insert(c, {int64_t(r.id), std::string(r.chs), std::string(r.cht), std::string(r.en),
                        std::string(r.table)});
    }
    const Row tranTypes[] = {
        {1, "外购入库", "外購入庫", "Purchase receipt", "ICStockBill"},
        {2, "产品入库", "產品入庫", "Product receipt", "ICStockBill"},
        {5, "委外加工入库", "委外加工入庫", "Subcontract receipt", "ICStockBill"},
        {21, "销售出库", "銷售出庫", "Sales delivery", "ICStockBill"},
        {24, "生产领料", "生產領料", "Production requisition", "ICStockBill"},
        {28, "委外加工出库", "委外加工出庫", "Subcontract issue", "ICStockBill"},
        {81, "销售订单", "銷售訂單", "Sales order", "SEOrder"},
        {85, "生产任务单", "生產任務單", "Production task order", "ICMO"},
        {88, "生产投料单", "生產投料單", "Production material plan", "PPBOM"},
        {551, "生产任务汇报单", "生產任務匯報單", "Completion report", "ICMORpt"},
        {571, "返修任务单", "返修任務單", "Repair task order", "ICMO"},
        {582, "工序汇报单", "工序匯報單", "Operation report", "SHProcRpt"},
        {1007105, "委外加工任务单", "委外加工任務單", "Subcontract order", "ICSubContract"},
    };
    const int t =
        m_db.Prepare("ICTransactionType", {"FID", "FName", "FName_CHT", "FName_EN", "FTableName"});
    for (const auto& r : tranTypes) {
        m_db.Insert(t, {int64_t(r.id), std::string(r.chs), std::string(r.cht), std::string(r.en),
                        std::string(r.table)});
    }
    const int w = m_db.Prepare("t_WorkType", {"FInterID", "FName", "FICMOTypeID", "FTraceTypeID"});
    m_db.Insert(w, {int64_t(1), std::string("普通生产"), int64_t(1065), int64_t(0)});
    m_db.Insert(w, {int64_t(2), std::string("返工生产"), int64_t(1066), int64_t(0)});
    m_db.Insert(w, {int64_t(3), std::string("工序跟踪生产"), int64_t(1065), int64_t(1)});
    m_db.Insert(w, {int64_t(4), std::string("委外生产"), int64_t(1067), int64_t(0)});
}

void Factory::Units() {
    const int g =
        m_db.Prepare("t_UnitGroup", {"FUnitGroupID", "FNumber", "FName", "FDefaultUnitID"});
    for (const auto& gr : kGroups) {
        m_db.Insert(g, {int64_t(gr.id), std::string(gr.number), std::string(gr.name),
                        int64_t(gr.defaultUnit)});
    }
    const int u = m_db.Prepare("t_MeasureUnit", {"FMeasureUnitID", "FUnitGroupID", "FNumber",
                                                 "FName", "FCoefficient", "FScale", "FStandard"});
    for (const auto& un : kUnits) {
        m_db.Insert(u, {int64_t(un.id), int64_t(un.group), std::string(un.number),
                        std::string(un.name), un.coefficient, 0.0, int64_t(un.standard ? 1 : 0)});
    }
}

void Factory::SubMessages() {
    const int t = m_db.Prepare("t_SubMesType", {"FTypeID", "FName"});
    const std::pair<int, const char*> types[] = {{62, "班组"},      {77, "报废原因"},
                                                 {173, "子项类型"}, {243, "生产类型"},
                                                 {281, "资源类型"}, {632, "委外加工类型"}};
    for (const auto& [id, name] : types) {
        m_db.Insert(t, {int64_t(id), std::string(name)});
    }
    const int h =
        m_db.Prepare("t_SubMessage", {"FInterID", "FTypeID", "FParentID", "FID", "FName"});
    auto row = [&](int id, int type, const std::string& fid, const std::string& name) {
        m_db.Insert(h, {int64_t(id), int64_t(type), int64_t(type), fid, name});
    };
    row(kTypeNormal, 243, "LX1", "普通订单");
    row(kTypeRework, 243, "LX2", "返工订单");
    row(kTypeOutside, 243, "LX3", "外协订单");
    row(kTypeTraced, 243, "LX7", "工序跟踪普通订单");
    row(kTypeTracedRework, 243, "LX5", "工序跟踪返工订单");
    row(kTypeAssembly, 243, "LX4", "组装订单");
    row(kTypeRepair, 243, "LX6", "维修订单");
    row(371, 173, "COM", "普通件");
    row(372, 173, "ALT", "替代件");
    row(373, 173, "BYP", "联产品");
    row(374, 173, "GRD", "等级品");
    row(375, 173, "RTN", "返还件");
    m_deviceType = kResourceDevice;
    row(m_deviceType, 281, "0", "设备");
    m_lineType = kResourceLine;
    row(m_lineType, 281, "1", "生产线");
    const char* teams[] = {"甲班", "乙班", "丙班", "夜班"};
    for (int i = 0; i < 4; ++i) {
        m_teams.push_back(NextSubMessage());
        row(m_teams.back(), 62, Code("BZ", i + 1, 2), teams[i]);
    }
    const char* reasons[] = {"来料不良", "加工不良", "操作失误", "设备故障", "搬运损坏"};
    for (int i = 0; i < 5; ++i) {
        m_reasons.push_back(NextSubMessage());
        row(m_reasons.back(), 77, Code("BF", i + 1, 2), reasons[i]);
    }
    m_subcStyles.push_back(NextSubMessage());
    row(m_subcStyles.back(), 632, "01", "普通委外");
    m_subcStyles.push_back(NextSubMessage());
    row(m_subcStyles.back(), 632, "02", "工序委外");
}

void Factory::Departments() {
    struct Def {
        const char* number;
        const char* name;
        bool workshop;
    };
    const Def defs[] = {
        {"01", "生产部", false},        {"01.01", "机加工车间", true},  {"01.02", "装配车间", true},
        {"01.02.01", "总装一线", true}, {"01.02.02", "总装二线", true}, {"01.03", "电子车间", true},
        {"01.04", "包装车间", true},    {"02", "品质部", false},        {"03", "仓储部", false},
        {"04", "采购部", false},        {"05", "销售部", false},        {"06", "财务部", false}};
    const int h = m_db.Prepare(
        "t_Department", {"FItemID", "FNumber", "FShortNumber", "FName", "FParentID", "FDProperty"});
    int id = 101;
    std::map<std::string, int> byNumber;
    for (const auto& d : defs) {
        std::string number = d.number;
        const auto dot = number.rfind('.');
        const int parent = dot == std::string::npos ? 0 : byNumber[number.substr(0, dot)];
        const std::string shortNumber = dot == std::string::npos ? number : number.substr(dot + 1);
        const int level = static_cast<int>(std::count(number.begin(), number.end(), '.')) + 1;
        m_db.Insert(h, {int64_t(id), number, shortNumber, std::string(d.name), int64_t(parent),
                        int64_t(d.workshop ? 1070 : 1071)});
        const bool hasChildren = std::any_of(std::begin(defs), std::end(defs), [&](const Def& o) {
            return std::string(o.number).rfind(number + ".", 0) == 0;
        });
        ItemRow(id, 2, number, shortNumber, d.name, parent, level, !hasChildren);
        m_departments.push_back({id, number, d.name, parent, level, d.workshop});
        if (d.workshop) {
            m_workshops.push_back(id);
        }
        byNumber[number] = id;
        ++id;
    }
}

void Factory::People() {
    const int n = Scaled(40, 500, 2000);
    const int h = m_db.Prepare(
        "t_Emp", {"FItemID", "FNumber", "FShortNumber", "FName", "FDepartmentID", "FGender"});
    for (int i = 1; i <= n; ++i) {
        const int id = 1000 + i;
        const std::string number = Code("E", i, 4);
        const std::string name = PersonName();
        const int dept = m_rnd.Pick(m_workshops);
        m_db.Insert(
            h, {int64_t(id), number, number, name, int64_t(dept), int64_t(m_rnd.Between(0, 1))});
        ItemRow(id, 3, number, number, name, 0, 1, true);
        m_employees.push_back(id);
    }
}

void Factory::Partners() {
    const int ns = Scaled(12, 1000, 150);
    const int hs = m_db.Prepare("t_Supplier", {"FItemID", "FNumber", "FShortNumber", "FName",
                                               "FAddress", "FContact", "FPhone"});
    for (int i = 1; i <= ns; ++i) {
        const int id = 20000 + i;
        const std::string number = Code("S", i, 4);
        const std::string city = Chinese(kCities, std::size(kCities));
        const std::string name = city + Chinese(kWords, std::size(kWords)) +
                                 Chinese(kSupplierKinds, std::size(kSupplierKinds));
        m_db.Insert(hs, {int64_t(id), number, number, name,
                         city + "市工业园区" + std::to_string(m_rnd.Between(1, 300)) + "号",
                         PersonName(), Code("0512-", m_rnd.Between(60000000, 69999999), 8)});
        ItemRow(id, 8, number, number, name, 0, 1, true);
        m_suppliers.push_back(id);
    }
    const int nc = Scaled(20, 500, 300);
    const int hc =
        m_db.Prepare("t_Organization", {"FItemID", "FNumber", "FShortNumber", "FName", "FAddress"});
    for (int i = 1; i <= nc; ++i) {
        const int id = 10000 + i;
        const std::string number = Code("C", i, 4);
        const std::string city = Chinese(kCities, std::size(kCities));
        const std::string name = city + Chinese(kWords, std::size(kWords)) +
                                 Chinese(kCustomerKinds, std::size(kCustomerKinds));
        m_db.Insert(hc, {int64_t(id), number, number, name,
                         city + "市中山路" + std::to_string(m_rnd.Between(1, 500)) + "号"});
        ItemRow(id, 1, number, number, name, 0, 1, true);
        m_customers.push_back(id);
    }
}

void Factory::Stocks() {
    const int h =
        m_db.Prepare("t_Stock", {"FItemID", "FNumber", "FShortNumber", "FName", "FProperty"});
    const std::tuple<const char*, const char*, int, int*> defs[] = {
        {"01", "原材料仓", 10, &m_stockRaw},
        {"02", "半成品仓", 10, &m_stockSemi},
        {"03", "成品仓", 10, &m_stockGoods},
        {"04", "不良品仓", 12, &m_stockBad},
        {"05", "委外仓", 10, &m_stockSubc}};
    int id = 30001;
    for (const auto& [number, name, property, slot] : defs) {
        m_db.Insert(h, {int64_t(id), std::string(number), std::string(number), std::string(name),
                        int64_t(property)});
        ItemRow(id, 5, number, number, name, 0, 1, true);
        *slot = id++;
    }
}

void Factory::Resources() {
    const int h =
        m_db.Prepare("t_Resource", {"FInterID", "FNumber", "FName", "FTypeID", "FDeptID"});
    const int device = m_deviceType, line = m_lineType;
    const std::pair<const char*, int> machines[] = {{"数控车床", 0}, {"立式加工中心", 0},
                                                    {"冲床", 0},     {"注塑机", 5},
                                                    {"贴片机", 5},   {"波峰焊机", 5}};
    int id = 1;
    for (int round = 0; round < 2; ++round) {
        for (const auto& [name, ws] : machines) {
            const std::string number = Code("SB", id, 3);
            const int dept = m_workshops[static_cast<size_t>(ws == 5 ? 4 : 0)];
            m_db.Insert(h, {int64_t(id), number, std::string(name) + "-" + Code("", round + 1, 2),
                            int64_t(device), int64_t(dept)});
            m_machines.push_back(id++);
        }
    }
    const char* lines[] = {"总装线A", "总装线B", "包装线"};
    for (const char* name : lines) {
        m_db.Insert(h, {int64_t(id), Code("SCX", id, 3), std::string(name), int64_t(line),
                        int64_t(m_workshops[1])});
        m_lines.push_back(id++);
    }
}

// ---------------------------------------------------------------- items and bills of material

void Factory::ItemsAndBoms() {
    const auto& cats = Categories();
    // category tree: level 1 "01" 原材料 / "02" 半成品 / "03" 产成品, level 2 the categories
    const std::pair<const char*, const char*> tops[] = {
        {"01", "原材料"}, {"02", "半成品"}, {"03", "产成品"}};
    std::map<std::string, int> catIds;
    for (const auto& [number, name] : tops) {
        const int id = m_nextItem++;
        ItemRow(id, 4, number, number, name, 0, 1, false);
        catIds[number] = id;
    }
    for (const auto& c : cats) {
        const std::string number = c.number;
        const int id = m_nextItem++;
        ItemRow(id, 4, number, number.substr(3), c.name, catIds[number.substr(0, 2)], 2, false);
        catIds[number] = id;
    }

    const int counts[3] = {Scaled(40, 50, 2500), Scaled(12, 200, 600), Scaled(16, 100, 1200)};
    std::vector<std::vector<size_t>> catsOfKind(3);
    for (size_t i = 0; i < cats.size(); ++i) {
        catsOfKind[static_cast<size_t>(cats[i].kind)].push_back(i);
    }
    int seq = 0;
    for (int kind = 0; kind < 3; ++kind) {
        for (int k = 0; k < counts[kind]; ++k) {
            const size_t ci =
                catsOfKind[static_cast<size_t>(kind)]
                          [static_cast<size_t>(k) % catsOfKind[static_cast<size_t>(kind)].size()];
            const auto& c = cats[ci];
            Item it;
            it.id = m_nextItem++;
            ++seq;
            it.shortNumber = Code("", seq, 4);
            it.number = std::string(c.number) + "." + it.shortNumber;
            const size_t variant =
                static_cast<size_t>(k) / catsOfKind[static_cast<size_t>(kind)].size();
            it.name = c.names[variant % c.names.size()];
            it.model = c.models[static_cast<size_t>(
                m_rnd.Between(0, static_cast<int>(c.models.size()) - 1))];
            if (variant >= c.names.size()) {
                it.model += "-" + Code("", static_cast<int>(variant / c.names.size()), 2);
            }
            it.kind = kind;
            it.category = static_cast<int>(ci);
            it.group = c.group;
            it.unit = c.baseUnit;
            it.productUnit = c.productUnit;
            it.orderUnit = c.orderUnit;
            it.qtyDecimal = c.qtyDecimal;
            it.priceDecimal = kind == 0 ? 4 : 2;
            it.usage = c.usage;
            for (const auto& un : kUnits) {
                if (un.id == it.productUnit) {
                    it.productCoef = un.coefficient;
                }
                if (un.id == it.orderUnit) {
                    it.orderCoef = un.coefficient;
                }
            }
            it.price = kind == 0   ? m_rnd.RealBetween(0.05, 80)
                       : kind == 1 ? m_rnd.RealBetween(20, 300)
                                   : m_rnd.RealBetween(300, 5000);
            m_itemIndex[it.id] = static_cast<int>(m_items.size());
            (kind == 0 ? m_raw : kind == 1 ? m_semi : m_finished).push_back(m_items.size());
            m_items.push_back(std::move(it));
        }
    }

    // bills of material
    auto usageFor = [&](const Item& child) {
        switch (child.usage) {
        case Usage::Weight:
            return std::round(m_rnd.RealBetween(0.05, 5.0) * 1000) / 1000;
        case Usage::Length:
            return std::round(m_rnd.RealBetween(0.3, 3.0) * 100) / 100;
        case Usage::Packs:
            return 1.0;
        default:
            return static_cast<double>(m_rnd.Between(1, 8));
        }
    };
    auto addChildren = [&](Item& parent, const std::vector<size_t>& pool, int lo, int hi) {
        const int n = m_rnd.Between(lo, hi);
        for (int i = 0; i < n; ++i) {
            const size_t ci = m_rnd.Pick(pool);
            if (std::any_of(parent.children.begin(), parent.children.end(),
                            [&](const Item::Child& ch) { return ch.item == ci; })) {
                continue;
            }
            const Item& child = m_items[ci];
            std::string pos;
            if (Categories()[static_cast<size_t>(child.category)].number == std::string("01.03")) {
                pos = (child.name.find("电容") != std::string::npos ? "C" : "R") +
                      std::to_string(m_rnd.Between(1, 60));
            }
            parent.children.push_back(
                {ci, usageFor(child), m_rnd.Chance(0.3) ? m_rnd.Between(1, 5) : 0.0, pos});
        }
    };
    std::vector<size_t> rawNoPack, packs;
    for (size_t i : m_raw) {
        (m_items[i].usage == Usage::Packs ? packs : rawNoPack).push_back(i);
    }
    for (size_t i : m_semi) {
        addChildren(m_items[i], rawNoPack, 2, 5);
    }
    for (size_t i : m_finished) {
        addChildren(m_items[i], m_semi, 1, 3);
        addChildren(m_items[i], rawNoPack, 1, 3);
        addChildren(m_items[i], packs, 1, 2);
    }

    const int hi =
        m_db.Prepare("t_ICItem", {"FItemID", "FNumber", "FShortNumber", "FName", "FModel",
                                  "FFullNumber", "FParentID", "FErpClsID", "FUnitGroupID",
                                  "FUnitID", "FProductUnitID", "FOrderUnitID", "FSaleUnitID",
                                  "FStoreUnitID", "FQtyDecimal", "FPriceDecimal", "FDefaultLoc"});
    const int hb = m_db.Prepare("t_ICItemBase", {"FItemID", "FErpClsID", "FUnitGroupID", "FUnitID",
                                                 "FQtyDecimal", "FPriceDecimal"});
    const int hbom = m_db.Prepare("ICBOM", {"FInterID", "FBomNumber", "FItemID", "FUnitID", "FQty",
                                            "FUseStatus", "FStatus", "FVersion", "FCheckDate"});
    const int hch =
        m_db.Prepare("ICBOMChild", {"FInterID", "FEntryID", "FItemID", "FUnitID", "FQty", "FAuxQty",
                                    "FScrap", "FMaterielType", "FMachinePos"});
    int nBom = 0;
    for (auto& it : m_items) {
        const std::string& catNumber = Categories()[static_cast<size_t>(it.category)].number;
        const int erp = it.kind == 0 ? 1 : 2;
        const int stock = it.kind == 0 ? m_stockRaw : it.kind == 1 ? m_stockSemi : m_stockGoods;
        m_db.Insert(hi, {int64_t(it.id), it.number, it.shortNumber, it.name, it.model, it.number,
                         int64_t(catIds[catNumber]), int64_t(erp), int64_t(it.group),
                         int64_t(it.unit), int64_t(it.productUnit), int64_t(it.orderUnit),
                         int64_t(it.unit), int64_t(it.unit), int64_t(it.qtyDecimal),
                         int64_t(it.priceDecimal), int64_t(stock)});
        m_db.Insert(hb, {int64_t(it.id), int64_t(erp), int64_t(it.group), int64_t(it.unit),
                         int64_t(it.qtyDecimal), int64_t(it.priceDecimal)});
        ItemRow(it.id, 4, it.number, it.shortNumber, it.name, catIds[catNumber], 3, true);
        if (!it.children.empty()) {
            it.bom = NextBill();
            ++nBom;
            m_db.Insert(hbom, {int64_t(it.bom), Code("BOM", nBom), int64_t(it.id), int64_t(it.unit),
                               1.0, int64_t(1072), int64_t(1), std::string("V1.0"),
                               DateText(m_anchor - 500 + m_rnd.Between(0, 60))});
            int entry = 0;
            for (const auto& ch : it.children) {
                const Item& c = m_items[ch.item];
                m_db.Insert(hch,
                            {int64_t(it.bom), int64_t(++entry), int64_t(c.id), int64_t(c.unit),
                             ch.usage, Aux(c, ch.usage), ch.scrapPct, int64_t(kMaterialOrdinary),
                             ch.position.empty() ? DemoValue() : DemoValue(ch.position)});
            }
        }
    }
    m_summary.items = static_cast<int>(m_items.size());
    m_categoryIds = catIds;
}

// ---------------------------------------------------------------- calendar and planning cycles

void Factory::Calendar() {
    const int from = m_anchor - 760, to = m_anchor + 400;
    const int h = m_db.Prepare("t_Workcalendar", {"FDay", "FDayOfWeek", "FWorkHours"});
    for (int d = from; d <= to; ++d) {
        const int wd = WeekDay(d);
        if (wd != 0) { // Monday to Saturday are working days
            m_db.Insert(h, {DateText(d), int64_t(wd), wd == 6 ? 4.0 : 8.0});
        }
    }
    // planning cycles, numbered from 1 at the calendar's first Monday
    int start = from;
    while (WeekDay(start) != 1) {
        ++start;
    }
    const int c = m_db.Prepare("t_WoCycle", {"FCycleName", "FSeqID", "FStartDate", "FEndDate"});
    int seq = 0;
    for (int d = start; d <= to; ++d) {
        m_db.Insert(c, {std::string("天"), int64_t(++seq), DateText(d), DateText(d)});
    }
    seq = 0;
    for (int d = start; d + 6 <= to; d += 7) {
        m_db.Insert(c, {std::string("周"), int64_t(++seq), DateText(d), DateText(d + 6)});
    }
    int y, m, dd;
    Civil(start, y, m, dd);
    seq = 0;
    for (;;) {
        const int first = Serial(y, m, 1);
        const int next = m == 12 ? Serial(y + 1, 1, 1) : Serial(y, m + 1, 1);
        if (next - 1 > to) {
            break;
        }
        if (first >= from) {
            const int tenth = first + 10, twentieth = first + 20;
            m_db.Insert(
                c, {std::string("月"), int64_t(seq / 3 + 1), DateText(first), DateText(next - 1)});
            m_db.Insert(c,
                        {std::string("旬"), int64_t(++seq), DateText(first), DateText(tenth - 1)});
            m_db.Insert(
                c, {std::string("旬"), int64_t(++seq), DateText(tenth), DateText(twentieth - 1)});
            m_db.Insert(
                c, {std::string("旬"), int64_t(++seq), DateText(twentieth), DateText(next - 1)});
        }
        if (++m > 12) {
            m = 1;
            ++y;
        }
    }
}

// ---------------------------------------------------------------- sales orders and forecasts

void Factory::SalesAndForecasts() {
    const int nOrders = Scaled(10, 5, 30000);
    const int ho = m_db.Prepare("SEOrder", {"FInterID", "FBillNo", "FTranType", "FDate", "FCustID",
                                            "FDeptID", "FEmpID", "FStatus", "FCheckerID",
                                            "FCheckDate", "FBillerID", "FCancellation"});
    const int he = m_db.Prepare("SEOrderEntry",
                                {"FInterID", "FEntryID", "FItemID", "FUnitID", "FQty", "FAuxQty",
                                 "FPrice", "FAmount", "FDate", "FStockQty", "FMrpClosed"});
    const int salesDept = m_departments[10].id;
    for (int i = 1; i <= nOrders; ++i) {
        const int id = NextBill();
        const std::string billNo = Code("SEORD", i);
        const int date = m_anchor - 360 + m_rnd.Between(0, 380);
        const int status =
            date > m_anchor ? (m_rnd.Chance(0.5) ? 0 : 1) : (m_rnd.Chance(0.3) ? 3 : 1);
        const bool checked = status > 0;
        m_db.Insert(ho, {int64_t(id), billNo, int64_t(81), DateText(date),
                         int64_t(m_rnd.Pick(m_customers)), int64_t(salesDept),
                         int64_t(m_rnd.Pick(m_employees)), int64_t(status),
                         int64_t(checked ? DemoGenerator::AdminUserID : 0),
                         checked ? DemoValue(DateText(date + 1)) : DemoValue(),
                         int64_t(DemoGenerator::AdminUserID), int64_t(0)});
        const int lines = m_rnd.Between(1, 4);
        for (int e = 1; e <= lines; ++e) {
            const size_t item = m_rnd.Pick(m_finished);
            const Item& it = m_items[item];
            const double qty = m_rnd.Between(1, 50) * 10.0;
            const double price = std::round(it.price * 1.35 * 100) / 100;
            m_db.Insert(he, {int64_t(id), int64_t(e), int64_t(it.id), int64_t(it.unit), qty,
                             Aux(it, qty), price, std::round(qty * price * 100) / 100,
                             DateText(date + m_rnd.Between(15, 60)), status == 3 ? qty : 0.0,
                             int64_t(status == 3 ? 1 : 0)});
            if (checked) {
                m_salesByItem[item].push_back(m_salesLines.size());
                m_salesLines.push_back({id, e, billNo, item});
            }
        }
    }
    const int nForecasts = Scaled(4, 20, 5000);
    const int hf = m_db.Prepare(
        "PPOrder", {"FInterID", "FBillNo", "FDate", "FStatus", "FCheckerID", "FBillerID"});
    const int hfe = m_db.Prepare("PPOrderEntry", {"FInterID", "FEntryID", "FItemID", "FUnitID",
                                                  "FQty", "FAuxQty", "FNeedDate"});
    for (int i = 1; i <= nForecasts; ++i) {
        const int id = NextBill();
        const int date = m_anchor - 360 + m_rnd.Between(0, 360);
        m_db.Insert(hf, {int64_t(id), Code("FC", i), DateText(date), int64_t(1),
                         int64_t(DemoGenerator::AdminUserID), int64_t(DemoGenerator::AdminUserID)});
        const int lines = m_rnd.Between(1, 3);
        for (int e = 1; e <= lines; ++e) {
            const size_t item = m_rnd.Pick(m_finished);
            const Item& it = m_items[item];
            const double qty = m_rnd.Between(5, 100) * 10.0;
            m_db.Insert(hfe, {int64_t(id), int64_t(e), int64_t(it.id), int64_t(it.unit), qty,
                              Aux(it, qty), DateText(date + m_rnd.Between(20, 90))});
            m_forecastLines.push_back({id, e});
            m_forecastItems.push_back(it.id);
        }
    }
}

// ---------------------------------------------------------------- task orders and their figures

struct Writers {
    int icmo, ppbom, ppe, bill, billEntry, rpt, rptEntry, consume, consumeEntry, scrap, scrapEntry,
        opRpt, schedule, scheduleDetail, planned, planRel, transfer, transferEntry;
};

void Factory::TaskOrders() {
    Writers w{};
    w.icmo = m_db.Prepare("ICMO", {"FInterID",        "FBillNo",
                                   "FTranType",       "FStatus",
                                   "FSuspend",        "FCancellation",
                                   "FMrpClosed",      "FDate",
                                   "FBillerID",       "FCheckerID",
                                   "FCheckDate",      "FCommitDate",
                                   "FType",           "FWorkTypeID",
                                   "FItemID",         "FUnitID",
                                   "FBomInterID",     "FQty",
                                   "FAuxQty",         "FWorkShop",
                                   "FSupplyID",       "FProductionLineID",
                                   "FScheduleID",     "FPlanCommitDate",
                                   "FPlanFinishDate", "FStartDate",
                                   "FFinishDate",     "FCloseDate",
                                   "FQtyFinish",      "FAuxQtyFinish",
                                   "FQtyPass",        "FAuxQtyPass",
                                   "FStockQty",       "FAuxStockQty",
                                   "FQtyLost",        "FAuxQtyLost",
                                   "FQtyScrap",       "FAuxQtyScrap",
                                   "FQtyForItem",     "FAuxQtyForItem",
                                   "FOrderInterID",   "FSourceEntryID",
                                   "FOrderBillNo",    "FPlanOrderInterID"});
    w.ppbom = m_db.Prepare("PPBOM", {"FInterID", "FBillNo", "FTranType", "FICMOInterID",
                                     "FOrderEntryID", "FItemID", "FUnitID", "FQty", "FBomInterID",
                                     "FWorkShop", "FStatus", "FDate"});
    w.ppe = m_db.Prepare("PPBOMEntry",
                         {"FInterID",     "FEntryID",    "FICMOInterID",   "FOrderEntryID",
                          "FItemID",      "FUnitID",     "FMaterielType",  "FQtyScrap",
                          "FScrap",       "FQtyMust",    "FAuxQtyMust",    "FStockQty",
                          "FAuxStockQty", "FDiscardQty", "FAuxDiscardQty", "FQtyConsume",
                          "FWIPQty",      "FAuxWIPQty",  "FQtySupply",     "FAuxQtySupply",
                          "FMachinepos",  "FStockID",    "FSendItemDate"});
    w.bill = m_db.Prepare("ICStockBill", {"FInterID", "FBillNo", "FTranType", "FDate", "FStatus",
                                          "FRob", "FCancellation", "FDeptID", "FSupplyID",
                                          "FBillerID", "FCheckerID", "FCheckDate"});
    w.billEntry = m_db.Prepare("ICStockBillEntry",
                               {"FInterID", "FEntryID", "FItemID", "FUnitID", "FQty", "FAuxQty",
                                "FQtyMust", "FSourceTranType", "FSourceInterID", "FSourceEntryID",
                                "FSourceBillNo", "FICMOInterID", "FICMOBillNo", "FPPBomEntryID",
                                "FOrderInterID", "FOrderEntryID", "FOrderBillNo", "FStockID"});
    w.rpt = m_db.Prepare("ICMORpt",
                         {"FInterID", "FBillNo", "FTranType", "FDate", "FStatus", "FCancellation",
                          "FDeptID", "FBillerID", "FCheckerID", "FCheckDate"});
    w.rptEntry = m_db.Prepare(
        "ICMORptEntry",
        {"FInterID",     "FEntryID",         "FSourceTranType", "FSourceInterID", "FSourceBillNo",
         "FICMOInterID", "FItemID",          "FUnitID",         "FWorkStartDate", "FWorkEndDate",
         "FQtyFinish",   "FAuxQtyFinish",    "FQtyPass",        "FAuxQtyPass",    "FQtyLoss",
         "FAuxQtyLoss",  "FQtyScrap",        "FAuxQtyScrap",    "FQtyForItem",    "FAuxQtyForItem",
         "FBTimeHrWork", "FBTimeEngPrepare", "FBTimeEngWork",   "FTeamId",        "FDeviceId",
         "FWorkerId"});
    w.consume =
        m_db.Prepare("ICShop_ItemConsume",
                     {"FInterID", "FBillNo", "FDate", "FStatus", "FCancellation", "FSourceTranType",
                      "FSourceInterID", "FSourceEntryID", "FSourceBillNo", "FICMOInterID",
                      "FICMOEntryID", "FICMOBillNo", "FPPBOMInterID", "FItemID", "FBillerID"});
    w.consumeEntry = m_db.Prepare("ICShop_ItemConsumeEntry",
                                  {"FInterID", "FEntryID", "FItemID", "FUnitID", "FPPBomEntryID",
                                   "FQtyConsume", "FAuxQtyConsume", "FNote"});
    w.scrap = m_db.Prepare("ICItemScrap", {"FInterID", "FBillNo", "FDate", "FStatus",
                                           "FCancellation", "FBillerID", "FCheckerID"});
    w.scrapEntry = m_db.Prepare("ICItemScrapEntry",
                                {"FInterID", "FEntryID", "FItemID", "FUnitID", "FQty", "FAuxQty",
                                 "FICMOInterID", "FOrderEntryID", "FPPBOMInterID", "FPPBomEntryID",
                                 "FWorkShop", "FSupplyID", "FScrapReason"});
    w.opRpt = m_db.Prepare("SHProcRpt", {"FInterID", "FEntryID", "FBillNo", "FTranType", "FDate",
                                         "FICMOInterID", "FOperSN", "FOperName", "FWorkerID",
                                         "FQtyFinish", "FQtyPass", "FStatus"});
    w.schedule = m_db.Prepare("t_WoSchedule", {"FInterID", "FItemID", "FWorkShop", "FQty",
                                               "FPlanFinishDate", "FScheduleDate"});
    w.scheduleDetail = m_db.Prepare(
        "t_WoScheduleDetail", {"FInterID", "FDeptID", "FSeqID", "FQtySchedule", "FDetailStatus"});
    w.planned =
        m_db.Prepare("ICMRPResult", {"FInterID", "FBillNo", "FItemID", "FUnitID", "FQty",
                                     "FPlanType", "FStatus", "FBeginWorkDate", "FFinishWorkDate",
                                     "FOrgPPOInterID", "FOrgSaleInterID", "FOrgEntyrID"});
    w.planRel = m_db.Prepare("ICPlanOrderRel", {"FSrcInterID", "FDstInterID"});
    w.transfer = m_db.Prepare(
        "ICShop_SubcOut", {"FInterID", "FBillNo", "FTranType", "FDate", "FSupplyID", "FStatus"});
    w.transferEntry =
        m_db.Prepare("ICShop_SubcOutEntry", {"FInterID", "FEntryID", "FIndex", "FICMOInterID",
                                             "FItemID", "FUnitID", "FTranOutQty", "FOperName"});

    // the Monday that starts weekly cycle 1 (as Calendar() numbers them)
    int cycleStart = m_anchor - 760;
    while (WeekDay(cycleStart) != 1) {
        ++cycleStart;
    }
    const int admin = DemoGenerator::AdminUserID;

    for (int n = 1; n <= m_nOrders; ++n) {
        const int id = NextBill();
        const std::string billNo = Code("WORK", n);
        // product: mostly finished goods, some semi-finished parts
        const bool finished = m_rnd.Chance(0.7);
        const size_t pi = m_rnd.Pick(finished ? m_finished : m_semi);
        const Item& prod = m_items[pi];
        const size_t typeIdx = m_rnd.Weighted({70, 7, 4, 8, 3, 4, 4});
        const int types[] = {kTypeNormal,       kTypeRework,   kTypeOutside, kTypeTraced,
                             kTypeTracedRework, kTypeAssembly, kTypeRepair};
        const int type = types[typeIdx];
        const bool traced = type == kTypeTraced || type == kTypeTracedRework;
        const int workType = type == kTypeRework || type == kTypeTracedRework ? 2 : traced ? 3 : 1;
        const int tranType = m_rnd.Chance(0.05) ? 571 : 85;
        const int64_t qty = finished ? m_rnd.Between(1, 50) * 10 : m_rnd.Between(2, 100) * 10;

        const int planCommit = m_anchor - 330 + m_rnd.Between(0, 380);
        const int planFinish = planCommit + m_rnd.Between(3, 30);
        const int billDate = planCommit - m_rnd.Between(1, 10);
        int status;
        if (planCommit > m_anchor + 10) {
            status = m_rnd.Chance(0.8) ? 0 : 1;
        } else if (planFinish < m_anchor - 20) {
            status = m_rnd.Chance(0.85) ? 3 : (m_rnd.Chance(0.5) ? 1 : 5);
        } else {
            status = static_cast<int>(m_rnd.Weighted({0.1, 0.6, 0.1, 0.05, 0, 0.15}));
        }
        const bool cancelled = status <= 1 && m_rnd.Chance(0.02);
        const bool active = status > 0 && !cancelled;
        const bool suspended = active && status != 3 && m_rnd.Chance(0.05);
        const int workshop = prod.kind == 2 ? m_workshops[static_cast<size_t>(m_rnd.Between(1, 3))]
                                            : m_rnd.Pick(m_workshops);
        const int supplier =
            (type == kTypeOutside || m_rnd.Chance(0.06)) ? m_rnd.Pick(m_suppliers) : 0;
        const int line = prod.kind == 2 && m_rnd.Chance(0.5) ? m_rnd.Pick(m_lines) : 0;

        // where the order comes from: a sales order line, a planned order, or nothing
        int orderId = 0, orderEntry = 0, plannedId = 0;
        std::string orderBill;
        if (prod.kind == 2) {
            auto found = m_salesByItem.find(pi);
            const double r = m_rnd.Real();
            if (r < 0.4 && found != m_salesByItem.end()) {
                const SalesLine& sl = m_salesLines[m_rnd.Pick(found->second)];
                orderId = sl.order;
                orderEntry = sl.entry;
                orderBill = sl.billNo;
            } else if (r < 0.7) {
                Origin origin;
                if (found != m_salesByItem.end() && m_rnd.Chance(0.5)) {
                    const SalesLine& sl = m_salesLines[m_rnd.Pick(found->second)];
                    origin.sale = sl.order;
                    origin.entry = sl.entry;
                } else if (!m_forecastLines.empty()) {
                    const size_t f = static_cast<size_t>(
                        m_rnd.Between(0, static_cast<int>(m_forecastLines.size()) - 1));
                    origin.forecast = m_forecastLines[f].first;
                    origin.entry = m_forecastLines[f].second;
                }
                const int source = NextBill();
                m_db.Insert(w.planned,
                            {int64_t(source), Code("PL", ++m_nPlanned), int64_t(prod.id),
                             int64_t(prod.unit), double(qty), int64_t(0), int64_t(1),
                             DateText(planCommit), DateText(planFinish), int64_t(origin.forecast),
                             int64_t(origin.sale), int64_t(origin.entry)});
                plannedId = source;
                if (m_rnd.Chance(0.3)) { // planned through an intermediate planned order
                    plannedId = NextBill();
                    m_db.Insert(w.planned,
                                {int64_t(plannedId), Code("PL", ++m_nPlanned), int64_t(prod.id),
                                 int64_t(prod.unit), double(qty), int64_t(1), int64_t(1),
                                 DateText(planCommit), DateText(planFinish), int64_t(0), int64_t(0),
                                 int64_t(0)});
                    m_db.Insert(w.planRel, {int64_t(source), int64_t(plannedId)});
                }
            }
        }

        // ------------------------------------------------ output: completion reports and receipts
        double progress = 0;
        if (active) {
            if (status == 3) {
                progress = 1.0;
            } else {
                const double elapsed = std::clamp(
                    double(m_anchor - planCommit) / std::max(1, planFinish - planCommit), 0.0, 1.0);
                progress = std::clamp(elapsed * m_rnd.RealBetween(0.5, 1.0), 0.0, 0.95);
            }
        }
        const int64_t finishTotal = static_cast<int64_t>(std::floor(double(qty) * progress));
        struct Report {
            int bill, entry, date;
            int64_t finish, pass, loss, scrap, forItem;
            std::string billNo;
        };
        std::vector<Report> reports;
        int64_t sumFinish = 0, sumPass = 0, sumLoss = 0, sumScrap = 0, sumForItem = 0, sumStock = 0;
        int firstWork = 0, lastWork = 0;
        if (finishTotal > 0) {
            const int parts = std::min<int64_t>(finishTotal, m_rnd.Between(1, 3));
            int64_t left = finishTotal;
            const int span = std::max(1, std::min(planFinish, m_anchor) - planCommit);
            for (int k = 0; k < parts; ++k) {
                const int64_t f = k == parts - 1 ? left : std::max<int64_t>(1, left / (parts - k));
                left -= f;
                const int64_t scrap = m_rnd.Chance(0.3) ? f * m_rnd.Between(0, 3) / 100 : 0;
                const int64_t forItem = m_rnd.Chance(0.2) ? f * m_rnd.Between(0, 2) / 100 : 0;
                const int64_t loss = m_rnd.Chance(0.15) ? std::max<int64_t>(0, f / 100) : 0;
                const int rptId = NextBill();
                const int start = planCommit + span * k / parts;
                const int end = std::min(start + m_rnd.Between(0, 3), m_anchor);
                if (!firstWork) {
                    firstWork = start;
                }
                lastWork = end;
                reports.push_back(
                    {rptId, 1, end, f, f - scrap - forItem, loss, scrap, forItem, {}});
            }
        }
        // write the reports (approved), and an unapproved one now and then, which counts nowhere
        for (auto& r : reports) {
            r.billNo = Code("MORPT", ++m_nRpt);
            m_db.Insert(w.rpt, {int64_t(r.bill), r.billNo, int64_t(551), DateText(r.date),
                                int64_t(1), int64_t(0), int64_t(workshop), int64_t(admin),
                                int64_t(admin), DateText(r.date)});
            const double hours =
                std::round(double(r.finish) * m_rnd.RealBetween(0.1, 0.6) * 100) / 100;
            m_db.Insert(w.rptEntry, {int64_t(r.bill),
                                     int64_t(1),
                                     int64_t(tranType),
                                     int64_t(id),
                                     billNo,
                                     int64_t(id),
                                     int64_t(prod.id),
                                     int64_t(prod.unit),
                                     DateText(r.date - m_rnd.Between(0, 2)),
                                     DateText(r.date),
                                     double(r.finish),
                                     Aux(prod, double(r.finish)),
                                     double(r.pass),
                                     Aux(prod, double(r.pass)),
                                     double(r.loss),
                                     Aux(prod, double(r.loss)),
                                     double(r.scrap),
                                     Aux(prod, double(r.scrap)),
                                     double(r.forItem),
                                     Aux(prod, double(r.forItem)),
                                     hours,
                                     std::round(m_rnd.RealBetween(0.5, 2.0) * 100) / 100,
                                     std::round(hours * 0.8 * 100) / 100,
                                     int64_t(m_rnd.Pick(m_teams)),
                                     int64_t(m_rnd.Pick(m_machines)),
                                     int64_t(m_rnd.Pick(m_employees))});
            sumFinish += r.finish;
            sumPass += r.pass;
            sumLoss += r.loss;
            sumScrap += r.scrap;
            sumForItem += r.forItem;
        }
        if (active && status != 3 && m_rnd.Chance(0.05)) {
            const int rptId = NextBill();
            const int64_t f = std::max<int64_t>(1, qty / 10);
            m_db.Insert(w.rpt, {int64_t(rptId), Code("MORPT", ++m_nRpt), int64_t(551),
                                DateText(m_anchor), int64_t(0), int64_t(0), int64_t(workshop),
                                int64_t(admin), int64_t(0), DemoValue()});
            m_db.Insert(w.rptEntry, {int64_t(rptId),
                                     int64_t(1),
                                     int64_t(tranType),
                                     int64_t(id),
                                     billNo,
                                     int64_t(id),
                                     int64_t(prod.id),
                                     int64_t(prod.unit),
                                     DateText(m_anchor - 1),
                                     DateText(m_anchor),
                                     double(f),
                                     Aux(prod, double(f)),
                                     double(f),
                                     Aux(prod, double(f)),
                                     0.0,
                                     0.0,
                                     0.0,
                                     0.0,
                                     0.0,
                                     0.0,
                                     4.0,
                                     0.5,
                                     3.0,
                                     int64_t(m_rnd.Pick(m_teams)),
                                     int64_t(m_rnd.Pick(m_machines)),
                                     int64_t(m_rnd.Pick(m_employees))});
        }

        // receipts of passed products: one per report, all of it for closed orders
        struct Source {
            int tranType, bill, entry;
            std::string billNo;
            int64_t qty;
            int date;
        };
        std::vector<Source> sources; // what the material was consumed for
        const bool consumeByReport = !traced && m_rnd.Chance(0.3);
        for (const auto& r : reports) {
            const int64_t in = status == 3 ? r.pass : r.pass * m_rnd.Between(70, 100) / 100;
            if (traced) {
                // process-tracked orders report their last operation (or a process card), and
                // consume by it
                const bool card = m_rnd.Chance(0.3);
                const int opId = NextBill();
                const std::string opNo = Code(card ? "PCARD" : "OPRPT", ++m_nOpRpt);
                m_db.Insert(w.opRpt,
                            {int64_t(opId), int64_t(1), opNo, int64_t(card ? 1002520 : 582),
                             DateText(r.date), int64_t(id), int64_t(20), std::string("总装"),
                             int64_t(m_rnd.Pick(m_employees)), double(r.finish), double(r.pass),
                             int64_t(1)});
                sources.push_back({card ? 1002520 : 582, opId, 1, opNo, r.finish, r.date});
            } else if (type == kTypeOutside && supplier != 0) {
                // the outside operation sends the parts back with a transfer-out, counted in
                // the product's production unit
                const int tid = NextBill();
                const std::string tno = Code("TOUT", ++m_nTransfer);
                m_db.Insert(w.transfer, {int64_t(tid), tno, int64_t(1002521), DateText(r.date),
                                         int64_t(supplier), int64_t(1)});
                m_db.Insert(w.transferEntry,
                            {int64_t(tid), int64_t(1), int64_t(1), int64_t(id), int64_t(prod.id),
                             int64_t(prod.productUnit), Aux(prod, double(r.finish)),
                             std::string("外协加工")});
                sources.push_back({1002521, tid, 1, tno, r.finish, r.date});
            } else if (consumeByReport) {
                sources.push_back({551, r.bill, 1, r.billNo, r.finish, r.date});
            }
            if (in <= 0) {
                continue;
            }
            const int rid = NextBill();
            const std::string rno = Code("CIN", ++m_nReceipt);
            m_db.Insert(w.bill, {int64_t(rid), rno, int64_t(2), DateText(r.date), int64_t(1),
                                 int64_t(1), int64_t(0), int64_t(workshop), int64_t(0),
                                 int64_t(admin), int64_t(admin), DateText(r.date)});
            m_db.Insert(
                w.billEntry,
                {int64_t(rid), int64_t(1), int64_t(prod.id), int64_t(prod.unit), double(in),
                 Aux(prod, double(in)), double(in), int64_t(tranType), int64_t(id), int64_t(0),
                 billNo, int64_t(id), billNo, int64_t(0), int64_t(orderId), int64_t(orderEntry),
                 orderBill.empty() ? DemoValue() : DemoValue(orderBill), int64_t(m_stockGoods)});
            sumStock += in;
            if (!traced && !consumeByReport && !(type == kTypeOutside && supplier != 0)) {
                sources.push_back({2, rid, 1, rno, in, r.date});
            }
        }

        // ------------------------------------------------ the order
        const std::string scheduleId = line ? Code("SCH", n) : std::string();
        m_db.Insert(w.icmo, {int64_t(id),
                             billNo,
                             int64_t(tranType),
                             int64_t(status),
                             int64_t(suspended ? 1 : 0),
                             int64_t(cancelled ? 1 : 0),
                             int64_t(status == 3 ? 1 : 0),
                             DateText(billDate),
                             int64_t(admin),
                             int64_t(status > 0 ? admin : 0),
                             status > 0 ? DemoValue(DateText(planCommit - 1)) : DemoValue(),
                             status > 0 ? DemoValue(DateText(planCommit - 1)) : DemoValue(),
                             int64_t(type),
                             int64_t(workType),
                             int64_t(prod.id),
                             int64_t(prod.unit),
                             int64_t(prod.bom),
                             double(qty),
                             Aux(prod, double(qty)),
                             int64_t(workshop),
                             int64_t(supplier),
                             int64_t(line),
                             scheduleId.empty() ? DemoValue() : DemoValue(scheduleId),
                             DateText(planCommit),
                             DateText(planFinish),
                             firstWork ? DemoValue(DateText(firstWork)) : DemoValue(),
                             status == 3 && lastWork ? DemoValue(DateText(lastWork)) : DemoValue(),
                             status == 3 ? DemoValue(DateText(std::max(lastWork, planFinish)))
                                         : DemoValue(),
                             double(sumFinish),
                             Aux(prod, double(sumFinish)),
                             double(sumPass),
                             Aux(prod, double(sumPass)),
                             double(sumStock),
                             Aux(prod, double(sumStock)),
                             double(sumLoss),
                             Aux(prod, double(sumLoss)),
                             double(sumScrap),
                             Aux(prod, double(sumScrap)),
                             double(sumForItem),
                             Aux(prod, double(sumForItem)),
                             int64_t(orderId),
                             int64_t(orderEntry),
                             orderBill.empty() ? DemoValue() : DemoValue(orderBill),
                             int64_t(plannedId)});
        ++m_summary.taskOrders;

        // ------------------------------------------------ material plan and its figures
        const int ppId = NextBill();
        const std::string ppNo = Code("PBOM", ++m_nPpbom);
        m_db.Insert(w.ppbom, {int64_t(ppId), ppNo, int64_t(88), int64_t(id), int64_t(0),
                              int64_t(prod.id), int64_t(prod.unit), double(qty), int64_t(prod.bom),
                              int64_t(workshop), int64_t(1), DateText(billDate)});
        struct Line {
            size_t item;
            int entry;
            double usage, scrapPct;
            int64_t must, consumed, scrapped, wip, issued;
            int type;
            std::string pos;
        };
        std::vector<Line> lines;
        int entry = 0;
        for (const auto& ch : prod.children) {
            const Item& mat = m_items[ch.item];
            const int64_t scale = Ticks::Scale(mat.qtyDecimal);
            Line l{ch.item, ++entry, ch.usage, ch.scrapPct,       0,          0,
                   0,       0,       0,        kMaterialOrdinary, ch.position};
            l.must = std::llround(double(qty) * ch.usage * (1 + ch.scrapPct / 100) * double(scale));
            lines.push_back(l);
        }
        if (m_rnd.Chance(0.04)) { // a graded by-product line: received, not issued
            const size_t gi = m_rnd.Pick(m_semi);
            lines.push_back({gi, ++entry, 0.1, 0, 0, 0, 0, 0, 0, kMaterialGraded, {}});
        }

        // consumption records: one per source, with one entry per ordinary line
        for (const auto& s : sources) {
            const int cid = NextBill();
            m_db.Insert(w.consume, {int64_t(cid), Code("CONS", ++m_nConsume), DateText(s.date),
                                    int64_t(1), int64_t(0), int64_t(s.tranType), int64_t(s.bill),
                                    int64_t(s.entry), s.billNo, int64_t(id), int64_t(0), billNo,
                                    int64_t(ppId), int64_t(prod.id), int64_t(admin)});
            int ce = 0;
            for (auto& l : lines) {
                if (l.type != kMaterialOrdinary) {
                    continue;
                }
                const Item& mat = m_items[l.item];
                const int64_t c =
                    std::llround(double(s.qty) * l.usage * double(Ticks::Scale(mat.qtyDecimal)));
                if (c <= 0) {
                    continue;
                }
                l.consumed += c;
                m_db.Insert(w.consumeEntry,
                            {int64_t(cid), int64_t(++ce), int64_t(mat.id), int64_t(mat.unit),
                             int64_t(l.entry), Qty(mat, c), Aux(mat, Qty(mat, c)), DemoValue()});
            }
        }
        // scrap, work in process and the issue that covers them
        for (auto& l : lines) {
            if (l.type != kMaterialOrdinary || !active) {
                continue;
            }
            if (m_rnd.Chance(0.15)) {
                l.scrapped = std::max<int64_t>(1, l.must * m_rnd.Between(1, 4) / 100);
            }
            const int64_t open = std::max<int64_t>(0, l.must - l.consumed - l.scrapped);
            if (status == 3) {
                l.wip = m_rnd.Chance(0.1) ? open / 20 : 0;
            } else {
                l.wip = open * m_rnd.Between(0, 100) / 100;
            }
            l.issued = l.consumed + l.scrapped + l.wip;
        }
        // requisitions: one or two blue bills over the lines, and a red one now and then
        std::vector<int64_t> red(lines.size(), 0);
        if (active) {
            const bool withRed = m_rnd.Chance(0.15);
            for (size_t i = 0; i < lines.size(); ++i) {
                if (withRed && lines[i].issued > 0 && m_rnd.Chance(0.5)) {
                    red[i] = std::max<int64_t>(1, lines[i].issued / 20);
                }
            }
            const int blueBills = m_rnd.Between(1, 2);
            std::vector<int64_t> leftBlue(lines.size());
            for (size_t i = 0; i < lines.size(); ++i) {
                leftBlue[i] = lines[i].issued + red[i];
            }
            for (int b = 0; b < blueBills; ++b) {
                const bool hasAny =
                    std::any_of(leftBlue.begin(), leftBlue.end(), [](int64_t v) { return v > 0; });
                if (!hasAny) {
                    break;
                }
                const int rid = NextBill();
                const int date = std::min(planCommit + b * 3, m_anchor);
                m_db.Insert(w.bill,
                            {int64_t(rid), Code("SOUT", ++m_nReq), int64_t(24), DateText(date),
                             int64_t(1), int64_t(1), int64_t(0), int64_t(workshop), int64_t(0),
                             int64_t(admin), int64_t(admin), DateText(date)});
                int be = 0;
                for (size_t i = 0; i < lines.size(); ++i) {
                    if (leftBlue[i] <= 0) {
                        continue;
                    }
                    const int64_t part = b == blueBills - 1
                                             ? leftBlue[i]
                                             : (leftBlue[i] * m_rnd.Between(50, 90) / 100);
                    if (part <= 0) {
                        continue;
                    }
                    leftBlue[i] -= part;
                    const Item& mat = m_items[lines[i].item];
                    m_db.Insert(w.billEntry,
                                {int64_t(rid), int64_t(++be), int64_t(mat.id), int64_t(mat.unit),
                                 Qty(mat, part), Aux(mat, Qty(mat, part)), Qty(mat, lines[i].must),
                                 int64_t(tranType), int64_t(id), int64_t(0), billNo, int64_t(id),
                                 billNo, int64_t(lines[i].entry), int64_t(0), int64_t(0),
                                 DemoValue(), int64_t(m_stockRaw)});
                }
            }
            if (std::any_of(red.begin(), red.end(), [](int64_t v) { return v > 0; })) {
                const int rid = NextBill();
                const int date = std::min(planCommit + 7, m_anchor);
                m_db.Insert(w.bill,
                            {int64_t(rid), Code("SOUT", ++m_nReq), int64_t(24), DateText(date),
                             int64_t(1), int64_t(-1), int64_t(0), int64_t(workshop), int64_t(0),
                             int64_t(admin), int64_t(admin), DateText(date)});
                int be = 0;
                for (size_t i = 0; i < lines.size(); ++i) {
                    if (red[i] <= 0) {
                        continue;
                    }
                    const Item& mat = m_items[lines[i].item];
                    m_db.Insert(w.billEntry,
                                {int64_t(rid), int64_t(++be), int64_t(mat.id), int64_t(mat.unit),
                                 -Qty(mat, red[i]), -Aux(mat, Qty(mat, red[i])), 0.0,
                                 int64_t(tranType), int64_t(id), int64_t(0), billNo, int64_t(id),
                                 billNo, int64_t(lines[i].entry), int64_t(0), int64_t(0),
                                 DemoValue(), int64_t(m_stockRaw)});
                }
            }
            // scrap bills
            for (const auto& l : lines) {
                if (l.scrapped <= 0) {
                    continue;
                }
                const Item& mat = m_items[l.item];
                const int sid = NextBill();
                const int date = std::min(planCommit + m_rnd.Between(1, 10), m_anchor);
                m_db.Insert(w.scrap, {int64_t(sid), Code("SCRAP", ++m_nScrap), DateText(date),
                                      int64_t(1), int64_t(0), int64_t(admin), int64_t(admin)});
                const int reason = m_rnd.Chance(0.1) ? 0 : m_rnd.Pick(m_reasons);
                // material scrapped outside belongs to the processing unit, else to the workshop
                const bool outside = supplier != 0 && type == kTypeOutside;
                m_db.Insert(w.scrapEntry,
                            {int64_t(sid), int64_t(1), int64_t(mat.id), int64_t(mat.unit),
                             Qty(mat, l.scrapped), Aux(mat, Qty(mat, l.scrapped)), int64_t(id),
                             int64_t(0), int64_t(ppId), int64_t(l.entry),
                             int64_t(outside ? 0 : workshop), int64_t(outside ? supplier : 0),
                             int64_t(reason)});
            }
        }
        for (const auto& l : lines) {
            const Item& mat = m_items[l.item];
            const double must = Qty(mat, l.must), issued = Qty(mat, l.issued),
                         scrapped = Qty(mat, l.scrapped), wip = Qty(mat, l.wip),
                         consumed = Qty(mat, l.consumed);
            const double supply = Qty(mat, std::max<int64_t>(0, l.issued - l.must));
            const double perUnit = l.type == kMaterialGraded ? 0.1 : l.usage;
            m_db.Insert(w.ppe, {int64_t(ppId),
                                int64_t(l.entry),
                                int64_t(id),
                                int64_t(0),
                                int64_t(mat.id),
                                int64_t(mat.unit),
                                int64_t(l.type),
                                perUnit,
                                l.scrapPct,
                                must,
                                Aux(mat, must),
                                issued,
                                Aux(mat, issued),
                                scrapped,
                                Aux(mat, scrapped),
                                consumed,
                                wip,
                                Aux(mat, wip),
                                supply,
                                Aux(mat, supply),
                                l.pos.empty() ? DemoValue() : DemoValue(l.pos),
                                int64_t(m_stockRaw),
                                DateText(planCommit)});
            ++m_summary.planLines;
        }

        // ------------------------------------------------ shop-floor schedule
        if (active && status != 3 && m_rnd.Chance(0.7)) {
            const bool stale = m_rnd.Chance(0.03);
            m_db.Insert(w.schedule, {int64_t(id), int64_t(prod.id), int64_t(workshop),
                                     double(stale ? qty + 10 : qty), DateText(planFinish),
                                     DateText(planCommit - 1)});
            const int firstSeq = (planCommit - cycleStart) / 7 + 1;
            const int lastSeq = (planFinish - cycleStart) / 7 + 1;
            const int cycles = lastSeq - firstSeq + 1;
            int64_t left = qty;
            for (int s = firstSeq; s <= lastSeq; ++s) {
                const int64_t part = s == lastSeq ? left : qty / cycles;
                left -= part;
                m_db.Insert(w.scheduleDetail, {int64_t(id), int64_t(workshop), int64_t(s),
                                               double(part), int64_t(m_rnd.Chance(0.8) ? 1 : 0)});
            }
        }
    }
}

// ---------------------------------------------------------------- subcontract orders

void Factory::SubcontractOrders() {
    const int count = Scaled(10, 10, 20000);
    const int ho = m_db.Prepare("ICSubContract",
                                {"FInterID", "FBillNo", "FClassTypeID", "FTranType", "FStatus",
                                 "FCancellation", "FDate", "FSupplyID", "FInvStyle", "FDeptID",
                                 "FBillerID", "FCheckerID", "FCheckDate"});
    const int he =
        m_db.Prepare("ICSubContractEntry", {"FInterID", "FEntryID", "FItemID", "FUnitID",
                                            "FBomInterID", "FQty", "FAuxQty", "FStockQty",
                                            "FAuxStockQty", "FPrice", "FFetchDate", "FMrpClosed"});
    const int hpp = m_db.Prepare("PPBOM", {"FInterID", "FBillNo", "FTranType", "FICMOInterID",
                                           "FOrderEntryID", "FItemID", "FUnitID", "FQty",
                                           "FBomInterID", "FWorkShop", "FStatus", "FDate"});
    const int hpe = m_db.Prepare("PPBOMEntry",
                                 {"FInterID",     "FEntryID",     "FICMOInterID",   "FOrderEntryID",
                                  "FItemID",      "FUnitID",      "FMaterielType",  "FQtyScrap",
                                  "FScrap",       "FQtyMust",     "FAuxQtyMust",    "FStockQty",
                                  "FAuxStockQty", "FDiscardQty",  "FAuxDiscardQty", "FQtyConsume",
                                  "FWIPQty",      "FAuxWIPQty",   "FQtySupply",     "FAuxQtySupply",
                                  "FStockID",     "FSendItemDate"});
    const int hb =
        m_db.Prepare("ICStockBill", {"FInterID", "FBillNo", "FTranType", "FDate", "FStatus", "FRob",
                                     "FCancellation", "FDeptID", "FSupplyID", "FBillerID",
                                     "FCheckerID", "FCheckDate"});
    const int hbe = m_db.Prepare("ICStockBillEntry",
                                 {"FInterID", "FEntryID", "FItemID", "FUnitID", "FQty", "FAuxQty",
                                  "FSourceTranType", "FSourceInterID", "FSourceEntryID",
                                  "FSourceBillNo", "FPPBomEntryID", "FOrderInterID",
                                  "FOrderEntryID", "FOrderBillNo", "FStockID"});
    const int hc =
        m_db.Prepare("ICShop_ItemConsume",
                     {"FInterID", "FBillNo", "FDate", "FStatus", "FCancellation", "FSourceTranType",
                      "FSourceInterID", "FSourceEntryID", "FSourceBillNo", "FICMOInterID",
                      "FICMOEntryID", "FICMOBillNo", "FPPBOMInterID", "FItemID", "FBillerID"});
    const int hce =
        m_db.Prepare("ICShop_ItemConsumeEntry", {"FInterID", "FEntryID", "FItemID", "FUnitID",
                                                 "FPPBomEntryID", "FQtyConsume", "FAuxQtyConsume"});
    const int hs = m_db.Prepare("ICItemScrap", {"FInterID", "FBillNo", "FDate", "FStatus",
                                                "FCancellation", "FBillerID", "FCheckerID"});
    const int hse = m_db.Prepare("ICItemScrapEntry",
                                 {"FInterID", "FEntryID", "FItemID", "FUnitID", "FQty", "FAuxQty",
                                  "FICMOInterID", "FOrderEntryID", "FPPBOMInterID", "FPPBomEntryID",
                                  "FWorkShop", "FSupplyID", "FScrapReason"});
    const int admin = DemoGenerator::AdminUserID;
    for (int n = 1; n <= count; ++n) {
        const int id = NextBill();
        const std::string billNo = Code("SUBC", n);
        const int date = m_anchor - 330 + m_rnd.Between(0, 360);
        int status = date > m_anchor - 5 ? (m_rnd.Chance(0.5) ? 0 : 1)
                                         : static_cast<int>(m_rnd.Weighted({0.05, 0.45, 0.2, 0.3}));
        const bool cancelled = status == 0 && m_rnd.Chance(0.05);
        const int supplier = m_rnd.Pick(m_suppliers);
        m_db.Insert(ho, {int64_t(id), billNo, int64_t(1007105), int64_t(1007105), int64_t(status),
                         int64_t(cancelled ? 1 : 0), DateText(date), int64_t(supplier),
                         int64_t(m_rnd.Pick(m_subcStyles)), int64_t(m_departments[9].id),
                         int64_t(admin), int64_t(status > 0 ? admin : 0),
                         status > 0 ? DemoValue(DateText(date + 1)) : DemoValue()});
        ++m_summary.subcontractOrders;
        const int nLines = m_rnd.Between(1, 3);
        for (int e = 1; e <= nLines; ++e) {
            const size_t pi = m_rnd.Pick(m_semi);
            const Item& prod = m_items[pi];
            const int64_t qty = m_rnd.Between(5, 60) * 10;
            const bool active = status > 0 && !cancelled;
            const bool closed = status == 3 || (active && m_rnd.Chance(0.1));
            const int64_t received = !active ? 0 : closed ? qty : qty * m_rnd.Between(0, 90) / 100;
            // receipt of the processed parts
            int receiptId = 0, receiptDate = std::min(date + m_rnd.Between(5, 25), m_anchor);
            std::string receiptNo;
            if (received > 0) {
                receiptId = NextBill();
                receiptNo = Code("WWIN", ++m_nSubcIn);
                m_db.Insert(hb, {int64_t(receiptId), receiptNo, int64_t(5), DateText(receiptDate),
                                 int64_t(1), int64_t(1), int64_t(0), int64_t(0), int64_t(supplier),
                                 int64_t(admin), int64_t(admin), DateText(receiptDate)});
                m_db.Insert(hbe, {int64_t(receiptId), int64_t(1), int64_t(prod.id),
                                  int64_t(prod.unit), double(received), Aux(prod, double(received)),
                                  int64_t(1007105), int64_t(id), int64_t(e), billNo, int64_t(0),
                                  int64_t(id), int64_t(e), billNo, int64_t(m_stockSemi)});
            }
            m_db.Insert(he,
                        {int64_t(id), int64_t(e), int64_t(prod.id), int64_t(prod.unit),
                         int64_t(prod.bom), double(qty), Aux(prod, double(qty)), double(received),
                         Aux(prod, double(received)), std::round(prod.price * 0.3 * 100) / 100,
                         DateText(date + 20), int64_t(closed ? 1 : 0)});
            // the line's material plan
            const int ppId = NextBill();
            m_db.Insert(hpp,
                        {int64_t(ppId), Code("WWPBOM", ++m_nSubcPpbom), int64_t(88), int64_t(id),
                         int64_t(e), int64_t(prod.id), int64_t(prod.unit), double(qty),
                         int64_t(prod.bom), int64_t(0), int64_t(1), DateText(date)});
            int consumeId = 0, ce = 0, pe = 0;
            if (received > 0) {
                consumeId = NextBill();
                m_db.Insert(hc, {int64_t(consumeId), Code("CONS", ++m_nConsume),
                                 DateText(receiptDate), int64_t(1), int64_t(0), int64_t(5),
                                 int64_t(receiptId), int64_t(1), receiptNo, int64_t(id), int64_t(e),
                                 billNo, int64_t(ppId), int64_t(prod.id), int64_t(admin)});
            }
            int issueId = 0, ie = 0;
            for (const auto& ch : prod.children) {
                const Item& mat = m_items[ch.item];
                const int64_t scale = Ticks::Scale(mat.qtyDecimal);
                const int64_t must =
                    std::llround(double(qty) * ch.usage * (1 + ch.scrapPct / 100) * double(scale));
                const int64_t consumed = std::llround(double(received) * ch.usage * double(scale));
                const int64_t scrapped =
                    active && m_rnd.Chance(0.1) ? std::max<int64_t>(1, must / 50) : 0;
                const int64_t open = std::max<int64_t>(0, must - consumed - scrapped);
                const int64_t wip = !active ? 0 : closed ? 0 : open * m_rnd.Between(0, 100) / 100;
                const int64_t issued = active ? consumed + scrapped + wip : 0;
                ++pe;
                if (issued > 0) {
                    if (!issueId) {
                        issueId = NextBill();
                        m_db.Insert(hb, {int64_t(issueId), Code("WWOUT", ++m_nSubcOut), int64_t(28),
                                         DateText(date + 1), int64_t(1), int64_t(1), int64_t(0),
                                         int64_t(0), int64_t(supplier), int64_t(admin),
                                         int64_t(admin), DateText(date + 1)});
                    }
                    m_db.Insert(hbe,
                                {int64_t(issueId), int64_t(++ie), int64_t(mat.id),
                                 int64_t(mat.unit), Qty(mat, issued), Aux(mat, Qty(mat, issued)),
                                 int64_t(1007105), int64_t(id), int64_t(e), billNo, int64_t(pe),
                                 int64_t(id), int64_t(e), billNo, int64_t(m_stockRaw)});
                }
                if (consumeId && consumed > 0) {
                    m_db.Insert(hce, {int64_t(consumeId), int64_t(++ce), int64_t(mat.id),
                                      int64_t(mat.unit), int64_t(pe), Qty(mat, consumed),
                                      Aux(mat, Qty(mat, consumed))});
                }
                if (scrapped > 0) {
                    const int sid = NextBill();
                    m_db.Insert(hs, {int64_t(sid), Code("SCRAP", ++m_nScrap),
                                     DateText(std::min(date + 10, m_anchor)), int64_t(1),
                                     int64_t(0), int64_t(admin), int64_t(admin)});
                    m_db.Insert(hse, {int64_t(sid), int64_t(1), int64_t(mat.id), int64_t(mat.unit),
                                      Qty(mat, scrapped), Aux(mat, Qty(mat, scrapped)), int64_t(id),
                                      int64_t(e), int64_t(ppId), int64_t(pe), int64_t(0),
                                      int64_t(supplier), int64_t(m_rnd.Pick(m_reasons))});
                }
                const double dMust = Qty(mat, must), dIssued = Qty(mat, issued),
                             dScrap = Qty(mat, scrapped), dWip = Qty(mat, wip),
                             dSupply = Qty(mat, std::max<int64_t>(0, issued - must));
                m_db.Insert(hpe, {int64_t(ppId),
                                  int64_t(pe),
                                  int64_t(id),
                                  int64_t(e),
                                  int64_t(mat.id),
                                  int64_t(mat.unit),
                                  int64_t(kMaterialOrdinary),
                                  ch.usage,
                                  ch.scrapPct,
                                  dMust,
                                  Aux(mat, dMust),
                                  dIssued,
                                  Aux(mat, dIssued),
                                  dScrap,
                                  Aux(mat, dScrap),
                                  Qty(mat, consumed),
                                  dWip,
                                  Aux(mat, dWip),
                                  dSupply,
                                  Aux(mat, dSupply),
                                  int64_t(m_stockSubc),
                                  DateText(date)});
                ++m_summary.planLines;
            }
        }
    }
}

// ---------------------------------------------------------------- requisitions for no order

void Factory::FreeRequisitions() {
    const int count = Scaled(5, 20, 5000);
    const int hb = m_db.Prepare("ICStockBill", {"FInterID", "FBillNo", "FTranType", "FDate",
                                                "FStatus", "FRob", "FCancellation", "FDeptID",
                                                "FBillerID", "FCheckerID", "FCheckDate"});
    const int hbe = m_db.Prepare("ICStockBillEntry",
                                 {"FInterID", "FEntryID", "FItemID", "FUnitID", "FQty", "FAuxQty",
                                  "FSourceTranType", "FSourceInterID", "FStockID"});
    const int admin = DemoGenerator::AdminUserID;
    for (int n = 0; n < count; ++n) {
        const int id = NextBill();
        const int date = m_anchor - m_rnd.Between(0, 330);
        const bool isRed = m_rnd.Chance(0.1);
        m_db.Insert(hb,
                    {int64_t(id), Code("SOUT", ++m_nReq), int64_t(24), DateText(date), int64_t(1),
                     int64_t(isRed ? -1 : 1), int64_t(0), int64_t(m_rnd.Pick(m_workshops)),
                     int64_t(admin), int64_t(admin), DateText(date)});
        const int lines = m_rnd.Between(1, 3);
        for (int e = 1; e <= lines; ++e) {
            const Item& mat = m_items[m_rnd.Pick(m_raw)];
            double q = mat.qtyDecimal ? std::round(m_rnd.RealBetween(1, 50) * 100) / 100
                                      : m_rnd.Between(1, 200);
            if (isRed) {
                q = -q;
            }
            m_db.Insert(hbe, {int64_t(id), int64_t(e), int64_t(mat.id), int64_t(mat.unit), q,
                              Aux(mat, q), int64_t(0), int64_t(0), int64_t(m_stockRaw)});
        }
    }
}

// ---------------------------------------------------------------- stock on hand and locks

void Factory::Inventory() {
    const int h =
        m_db.Prepare("ICInventory", {"FItemID", "FStockID", "FStockPlaceID", "FBatchNo", "FQty"});
    const int hl = m_db.Prepare("t_LockStock",
                                {"FID", "FItemID", "FStockID", "FQty", "FInterID", "FTranType"});
    for (const auto& it : m_items) {
        const int stock = it.kind == 0 ? m_stockRaw : it.kind == 1 ? m_stockSemi : m_stockGoods;
        if (m_rnd.Chance(0.1)) {
            continue; // out of stock
        }
        const double scale = double(Ticks::Scale(it.qtyDecimal));
        const double base = it.kind == 0 ? (it.usage == Usage::Weight   ? 500
                                            : it.usage == Usage::Length ? 800
                                                                        : 3000)
                                         : 100;
        const double q = std::round(m_rnd.RealBetween(0.05, 1.0) * base * scale) / scale;
        m_db.Insert(h, {int64_t(it.id), int64_t(stock), int64_t(0), std::string(), q});
        if (m_rnd.Chance(0.08)) {
            const double bad = std::round(q * 0.05 * scale) / scale;
            m_db.Insert(h, {int64_t(it.id), int64_t(m_stockBad), int64_t(0), std::string(), bad});
        }
        if (m_rnd.Chance(0.1)) {
            const double locked = std::round(q * m_rnd.RealBetween(0.05, 0.3) * scale) / scale;
            m_db.Insert(hl, {int64_t(++m_nLock), int64_t(it.id), int64_t(stock), locked, int64_t(0),
                             int64_t(81)});
        }
    }
}

// ---------------------------------------------------------------- processed parts

// Parts that suppliers finish (plating, coating, hardening), filed four category levels deep
// under 半成品 (02 > 02.03 > 02.03.01 > 02.03.01.01 > item), and the subcontract orders that
// have them processed. They have no bill of material and no material plan: the supplier
// works on the part itself. Nothing written before this step refers to them.
void Factory::ProcessedParts() {
    struct Branch {
        const char* number;
        const char* name;
        std::vector<const char*> parts; // names of the leaf categories' parts; empty above
        std::vector<const char*> models;
    };
    const Branch branches[] = {
        {"02.03", "委外加工件", {}, {}},
        {"02.03.01", "表面处理件", {}, {}},
        {"02.03.01.01",
         "电镀件",
         {"镀锌支架", "镀镍轴套", "镀铬拉手", "镀锌螺杆"},
         {"Q235 白锌", "45# 镍层8μm", "ZL102 铬", "M12×200"}},
        {"02.03.01.02",
         "喷涂件",
         {"喷塑面板", "喷漆机壳", "烤漆侧板"},
         {"RAL9016", "RAL7035 哑光", "黑色砂纹"}},
        {"02.03.02", "热处理件", {}, {}},
        {"02.03.02.01",
         "淬火件",
         {"淬火齿轮", "调质传动轴", "渗碳销轴"},
         {"HRC45-50", "40Cr 调质", "20CrMnTi"}},
    };
    std::map<std::string, int> catIds = m_categoryIds;
    std::vector<Item> parts;
    std::vector<int> partCategory; // the leaf category record of each part
    const int perCategory = Scaled(2, 200, 12);
    int seq = static_cast<int>(m_items.size());
    for (const auto& b : branches) {
        const std::string number = b.number;
        const std::string parent = number.substr(0, number.rfind('.'));
        const int level = static_cast<int>(std::count(number.begin(), number.end(), '.')) + 1;
        const int id = m_nextItem++;
        ItemRow(id, 4, number, number.substr(number.rfind('.') + 1), b.name, catIds.at(parent),
                level, false);
        catIds[number] = id;
        for (int k = 0; k < perCategory && !b.parts.empty(); ++k) {
            Item it;
            it.id = m_nextItem++;
            it.shortNumber = Code("", ++seq, 4);
            it.number = number + "." + it.shortNumber;
            it.name = b.parts[static_cast<size_t>(k) % b.parts.size()];
            it.model = m_rndParts.Pick(b.models);
            if (static_cast<size_t>(k) >= b.parts.size()) {
                it.model += "-" + Code("", k / static_cast<int>(b.parts.size()), 2);
            }
            it.kind = 1;
            it.group = 1;
            it.unit = 1;        // 个
            it.productUnit = 2; // 盒 of 10
            it.orderUnit = 3;
            it.productCoef = 10;
            it.orderCoef = 100;
            it.qtyDecimal = 0;
            it.priceDecimal = 2;
            it.price = m_rndParts.RealBetween(5, 120);
            parts.push_back(std::move(it));
            partCategory.push_back(id);
        }
    }
    const int hi =
        m_db.Prepare("t_ICItem", {"FItemID", "FNumber", "FShortNumber", "FName", "FModel",
                                  "FFullNumber", "FParentID", "FErpClsID", "FUnitGroupID",
                                  "FUnitID", "FProductUnitID", "FOrderUnitID", "FSaleUnitID",
                                  "FStoreUnitID", "FQtyDecimal", "FPriceDecimal", "FDefaultLoc"});
    const int hb = m_db.Prepare("t_ICItemBase", {"FItemID", "FErpClsID", "FUnitGroupID", "FUnitID",
                                                 "FQtyDecimal", "FPriceDecimal"});
    for (size_t i = 0; i < parts.size(); ++i) {
        const Item& it = parts[i];
        const int erp = 3; // subcontracted
        m_db.Insert(hi, {int64_t(it.id), it.number, it.shortNumber, it.name, it.model, it.number,
                         int64_t(partCategory[i]), int64_t(erp), int64_t(it.group),
                         int64_t(it.unit), int64_t(it.productUnit), int64_t(it.orderUnit),
                         int64_t(it.unit), int64_t(it.unit), int64_t(it.qtyDecimal),
                         int64_t(it.priceDecimal), int64_t(m_stockSemi)});
        m_db.Insert(hb, {int64_t(it.id), int64_t(erp), int64_t(it.group), int64_t(it.unit),
                         int64_t(it.qtyDecimal), int64_t(it.priceDecimal)});
        ItemRow(it.id, 4, it.number, it.shortNumber, it.name, partCategory[i], 5, true);
    }
    m_summary.items += static_cast<int>(parts.size());

    // their subcontract orders, numbered on from the others; a part may be on two lines of
    // one order
    const int count = Scaled(6, 25, 4000);
    const int ho = m_db.Prepare("ICSubContract",
                                {"FInterID", "FBillNo", "FClassTypeID", "FTranType", "FStatus",
                                 "FCancellation", "FDate", "FSupplyID", "FInvStyle", "FDeptID",
                                 "FBillerID", "FCheckerID", "FCheckDate"});
    const int he =
        m_db.Prepare("ICSubContractEntry", {"FInterID", "FEntryID", "FItemID", "FUnitID",
                                            "FBomInterID", "FQty", "FAuxQty", "FStockQty",
                                            "FAuxStockQty", "FPrice", "FFetchDate", "FMrpClosed"});
    const int hsb =
        m_db.Prepare("ICStockBill", {"FInterID", "FBillNo", "FTranType", "FDate", "FStatus", "FRob",
                                     "FCancellation", "FDeptID", "FSupplyID", "FBillerID",
                                     "FCheckerID", "FCheckDate"});
    const int hsbe = m_db.Prepare(
        "ICStockBillEntry", {"FInterID", "FEntryID", "FItemID", "FUnitID", "FQty", "FAuxQty",
                             "FSourceTranType", "FSourceInterID", "FSourceEntryID", "FSourceBillNo",
                             "FOrderInterID", "FOrderEntryID", "FOrderBillNo", "FStockID"});
    const int admin = DemoGenerator::AdminUserID;
    const int firstNumber = m_summary.subcontractOrders;
    for (int n = 1; n <= count; ++n) {
        const int id = NextBill();
        const std::string billNo = Code("SUBC", firstNumber + n);
        const int date = m_anchor - 330 + m_rndParts.Between(0, 360);
        const int status = date > m_anchor - 5
                               ? (m_rndParts.Chance(0.5) ? 0 : 1)
                               : static_cast<int>(m_rndParts.Weighted({0.1, 0.4, 0.2, 0.3}));
        const bool cancelled = status == 0 && m_rndParts.Chance(0.1);
        const int supplier = m_rndParts.Pick(m_suppliers);
        m_db.Insert(ho, {int64_t(id), billNo, int64_t(1007105), int64_t(1007105), int64_t(status),
                         int64_t(cancelled ? 1 : 0), DateText(date), int64_t(supplier),
                         int64_t(m_rndParts.Pick(m_subcStyles)), int64_t(m_departments[9].id),
                         int64_t(admin), int64_t(status > 0 ? admin : 0),
                         status > 0 ? DemoValue(DateText(date + 1)) : DemoValue()});
        ++m_summary.subcontractOrders;
        const bool active = status > 0 && !cancelled;
        // the first order has two lines alike in every figure
        const int nLines = n == 1 ? 2 : m_rndParts.Between(1, 3);
        int receiptId = 0, re = 0;
        const int receiptDate = std::min(date + m_rndParts.Between(5, 25), m_anchor);
        const Item* part = nullptr;
        int64_t qty = 0, received = 0;
        bool closed = false;
        for (int e = 1; e <= nLines; ++e) {
            if (n != 1 || e == 1) {
                part = &m_rndParts.Pick(parts);
                qty = m_rndParts.Between(2, 50) * 10;
                closed = status == 3 || (active && m_rndParts.Chance(0.1));
                received = !active ? 0 : closed ? qty : qty * m_rndParts.Between(0, 90) / 100;
            }
            if (received > 0) {
                if (!receiptId) {
                    receiptId = NextBill();
                    m_db.Insert(hsb, {int64_t(receiptId), Code("WWIN", ++m_nSubcIn), int64_t(5),
                                      DateText(receiptDate), int64_t(1), int64_t(1), int64_t(0),
                                      int64_t(0), int64_t(supplier), int64_t(admin), int64_t(admin),
                                      DateText(receiptDate)});
                }
                m_db.Insert(hsbe,
                            {int64_t(receiptId), int64_t(++re), int64_t(part->id),
                             int64_t(part->unit), double(received), Aux(*part, double(received)),
                             int64_t(1007105), int64_t(id), int64_t(e), billNo, int64_t(id),
                             int64_t(e), billNo, int64_t(m_stockSemi)});
            }
            m_db.Insert(he,
                        {int64_t(id), int64_t(e), int64_t(part->id), int64_t(part->unit),
                         int64_t(0), double(qty), Aux(*part, double(qty)), double(received),
                         Aux(*part, double(received)), std::round(part->price * 0.4 * 100) / 100,
                         DateText(date + 20), int64_t(closed ? 1 : 0)});
        }
    }
}

// ---------------------------------------------------------------- list picker definitions

void Factory::Lists() {
    const int h =
        m_db.Prepare("ICListDefine", {"FListID", "FName", "FName_CHT", "FName_EN", "FTranType",
                                      "FTableName", "FFieldList", "FFromClause", "FOrderBy"});
    m_db.Insert(
        h, {int64_t(36), std::string("生产任务单"), std::string("生產任務單"),
            std::string("Task orders"), int64_t(85), std::string("ICMO"),
            std::string("v1.FInterID AS FInterID, 0 AS FEntryID, v1.FBillNo AS FBillNo, v1.FStatus "
                        "AS FStatus, "
                        "t1.FNumber AS FItemNumber, t1.FName AS FItemName, t1.FModel AS FModel, "
                        "v1.FQty AS FQty, v1.FPlanCommitDate AS FPlanCommitDate, "
                        "v1.FPlanFinishDate AS FPlanFinishDate, t2.FName AS FWorkShopName"),
            std::string("ICMO v1 LEFT JOIN t_ICItem t1 ON t1.FItemID = v1.FItemID "
                        "LEFT JOIN t_Department t2 ON t2.FItemID = v1.FWorkShop"),
            std::string("v1.FBillNo")});
    m_db.Insert(
        h, {int64_t(32), std::string("销售订单"), std::string("銷售訂單"),
            std::string("Sales orders"), int64_t(81), std::string("SEOrder"),
            std::string(
                "v1.FInterID AS FInterID, 0 AS FEntryID, v1.FBillNo AS FBillNo, v1.FDate AS FDate, "
                "t1.FName AS FCustName, v1.FStatus AS FStatus"),
            std::string("SEOrder v1 LEFT JOIN t_Organization t1 ON t1.FItemID = v1.FCustID"),
            std::string("v1.FBillNo")});
    m_db.Insert(
        h,
        {int64_t(603), std::string("生产任务汇报单"), std::string("生產任務匯報單"),
         std::string("Completion reports"), int64_t(551), std::string("ICMORpt"),
         std::string("v1.FInterID AS FInterID, u1.FEntryID AS FEntryID, v1.FBillNo AS FBillNo, "
                     "v1.FDate AS FDate, u1.FSourceBillNo AS FICMOBillNo, t1.FName AS FItemName, "
                     "u1.FQtyFinish AS FQtyFinish"),
         std::string("ICMORpt v1 INNER JOIN ICMORptEntry u1 ON u1.FInterID = v1.FInterID "
                     "LEFT JOIN t_ICItem t1 ON t1.FItemID = u1.FItemID"),
         std::string("v1.FBillNo")});

    // The lists' column captions in the three languages.
    const int c = m_db.Prepare(
        "ICListColumn", {"FListID", "FFieldName", "FCaption", "FCaption_CHT", "FCaption_EN"});
    struct Caption {
        int list;
        const char* field;
        const char* chs;
        const char* cht;
        const char* en;
    };
    const Caption captions[] = {
        {36, "FBillNo", "单据编号", "單據編號", "Bill number"},
        {36, "FStatus", "状态", "狀態", "Status"},
        {36, "FItemNumber", "物料代码", "物料代碼", "Item code"},
        {36, "FItemName", "物料名称", "物料名稱", "Item name"},
        {36, "FModel", "规格型号", "規格型號", "Specification"},
        {36, "FQty", "计划生产数量", "計劃生產數量", "Planned quantity"},
        {36, "FPlanCommitDate", "计划开工日期", "計劃開工日期", "Planned start"},
        {36, "FPlanFinishDate", "计划完工日期", "計劃完工日期", "Planned finish"},
        {36, "FWorkShopName", "生产车间", "生產車間", "Workshop"},
        {32, "FBillNo", "单据编号", "單據編號", "Bill number"},
        {32, "FDate", "日期", "日期", "Date"},
        {32, "FCustName", "购货单位", "購貨單位", "Customer"},
        {32, "FStatus", "状态", "狀態", "Status"},
        {603, "FBillNo", "单据编号", "單據編號", "Bill number"},
        {603, "FDate", "日期", "日期", "Date"},
        {603, "FICMOBillNo", "生产任务单号", "生產任務單號", "Task order"},
        {603, "FItemName", "物料名称", "物料名稱", "Item name"},
        {603, "FQtyFinish", "完工数量", "完工數量", "Quantity finished"},
    };
    for (const Caption& caption : captions) {
        m_db.Insert(c, {int64_t(caption.list), std::string(caption.field), std::string(caption.chs),
                        std::string(caption.cht), std::string(caption.en)});
    }
}

DemoSummary Factory::Build() {
    Settings();
    Users();
    Types();
    Units();
    SubMessages();
    Departments();
    People();
    Partners();
    Stocks();
    Resources();
    ItemsAndBoms();
    Calendar();
    SalesAndForecasts();
    TaskOrders();
    SubcontractOrders();
    FreeRequisitions();
    Inventory();
    Lists();
    // the clerk sees two workshops only
    const int h = m_db.Prepare("t_UserDataAccess", {"FUserID", "FDataTable", "FItemID"});
    for (size_t i : {size_t(0), size_t(4)}) {
        m_db.Insert(h, {int64_t(DemoGenerator::ClerkUserID), std::string("t_Department"),
                        int64_t(m_workshops[i])});
    }
    ProcessedParts();
    return m_summary;
}

} // namespace

DemoGenerator::DemoGenerator(DemoOptions options) : m_options(options) {}

namespace {

// Puts the pages of the database `source` into the database `target` in one transaction, under
// SQLite's locks: a program reading the target sees the old database or the new one. An existing
// database is not renamed over: a program that has the old file open would take a journal
// beside the name, written for the new file, as its own and roll it into what it reads.
// False when the target is no database (it is then replaced by a rename). `programOutput`: see
// DemoOptions.
bool CopyIntoDatabase(const std::string& source, const std::string& target,
                      bool programOutput) {
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) {
        return false;
    }
    // A name too long for its folder to take the journal's beside it: no program can write that
    // database, nor leave a journal there for a reader of the old file to take, and the copy,
    // which needs one, could not be made. It is renamed over.
    const std::string name = std::filesystem::path(target).filename().string();
    if (name.size() + std::strlen("-journal") > FileReplacement::LongestName(target)) {
        return false;
    }
    struct Connection {
        sqlite3* db = nullptr;
        ~Connection() { sqlite3_close(db); }
    } to, from;
    if (sqlite3_open_v2(target.c_str(), &to.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        return false;
    }
    tsql::BusyWait::Install(to.db);
    const int rc =
        sqlite3_exec(to.db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc == SQLITE_NOTADB) {
        return false;
    }
    auto fail = [&] {
        throw std::runtime_error("demo database: cannot replace " + TerminalSafe::Value(target) + ": " +
                                 sqlite3_errmsg(to.db));
    };
    if (rc != SQLITE_OK) {
        fail();
    }
    if (sqlite3_open_v2(source.c_str(), &from.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        throw std::runtime_error("demo database: cannot read " + TerminalSafe::Value(source));
    }
    sqlite3_backup* copy = sqlite3_backup_init(to.db, "main", from.db, "main");
    if (!copy) {
        fail();
    }
    // All pages but the last are copied within the open transaction, where a signal still
    // leaves the old database (its journal rolls the copy back); the last one commits, and is
    // the moment the new database is in place.
    int step = sqlite3_backup_step(copy, 0);
    while (step == SQLITE_OK && sqlite3_backup_remaining(copy) > 1) {
        step = sqlite3_backup_step(copy, std::min(sqlite3_backup_remaining(copy) - 1, 4096));
    }
    if (step == SQLITE_OK) {
        try {
            SignalCleanup::PlaceOutput([&] {
                step = sqlite3_backup_step(copy, -1);
                if (step != SQLITE_DONE) {
                    throw std::runtime_error(sqlite3_errmsg(to.db));
                }
            }, programOutput);
        } catch (const std::runtime_error&) {
        }
    }
    sqlite3_backup_finish(copy);
    if (step != SQLITE_DONE) {
        fail();
    }
    return true;
}

// Marks the database at `path` as one Create made (see kDatabaseMark).
void MarkDemoDatabaseFile(const std::string& path) {
    sqlite3* db = nullptr;
    const std::string pragma =
        "PRAGMA application_id = " + std::to_string(DemoGenerator::kDatabaseMark);
    const bool marked =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
        sqlite3_exec(db, pragma.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    const std::string why = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    if (!marked) {
        throw std::runtime_error("demo database: cannot mark " + TerminalSafe::Value(path) + ": " +
                                 why);
    }
}

} // namespace

DemoSummary DemoGenerator::Create(const std::string& path) {
    // Built beside the target first: a failure leaves the old file as it was. The complete
    // database then replaces the old one whole: copied into an existing database in one
    // transaction (reports may be reading it), renamed over any other file.
    FileReplacement file(path);
    DemoSummary summary;
    {
        DemoSqlWriter db(file.WorkPath(), DemoSchemaSql());
        Factory factory(m_options, db);
        summary = factory.Build();
        DemoBom(db, m_options.seed).Build(); // kitting: deeper bills, a material twice, zero usage
        DemoOrderSource(m_options.seed).Write(db); // deeper planned-order chains, rows added only
        db.Finish();
        summary.rows = db.RowsWritten();
    }
    summary.rows += AddDemoScrap(file.WorkPath(), m_options.seed);
    if (m_options.anchorDate <= 0) {
        // Laid around the real today: a few orders of today itself.
        summary.taskOrders +=
            DemoTodayOrders::Add(file.WorkPath(), m_options.seed, DemoTodayOrders::Today());
    }
    MarkDemoDatabaseFile(file.WorkPath());
    if (!CopyIntoDatabase(file.WorkPath(), path, m_options.programOutput)) {
        SignalCleanup::PlaceOutput([&] { file.Commit(); }, m_options.programOutput);
    }
    return summary;
}

namespace {

// Why the file at `path` is no demo database (see NotADemoDatabase). With `strict` (may it be
// replaced?), a demo database is one that Create marked, and a file that cannot be looked at now
// (unreadable, locked past the wait) gives the reason instead of "", `cannotTell` set.
std::string WhyNoDemoDatabase(const std::string& path, bool strict, bool* cannotTell) {
    auto unknown = [&](std::string why) {
        if (cannotTell) {
            *cannotTell = true;
        }
        return why;
    };
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return strict && errno != ENOENT ? unknown(std::strerror(errno)) : std::string();
    }
    if (!S_ISREG(st.st_mode)) {
        return "not a file";
    }
    struct Connection {
        sqlite3* db = nullptr;
        sqlite3_stmt* stmt = nullptr;
        ~Connection() {
            sqlite3_finalize(stmt);
            sqlite3_close(db);
        }
    } c;
    // Before it is replaced the file is opened as its writers open it: a journal that a killed
    // writer left is rolled back first, as any run would, and the file then read as it was.
    const int flags = strict ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
    if (sqlite3_open_v2(path.c_str(), &c.db, flags, nullptr) != SQLITE_OK) {
        return strict ? unknown(c.db ? sqlite3_errmsg(c.db) : "out of memory") : std::string();
    }
    if (strict) {
        tsql::BusyWait::Install(c.db); // a writer's moment is waited out
    }
    const char* const query = strict ? "PRAGMA application_id"
                                     : "SELECT name FROM sqlite_master WHERE type = 'table'";
    const int rc = sqlite3_prepare_v2(c.db, query, -1, &c.stmt, nullptr);
    if (rc != SQLITE_OK) {
        return rc == SQLITE_NOTADB ? sqlite3_errmsg(c.db)
                                   : strict ? unknown(sqlite3_errmsg(c.db)) : std::string();
    }
    std::vector<std::string> values;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(c.stmt)) == SQLITE_ROW) {
        values.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(c.stmt, 0)));
    }
    if (step != SQLITE_DONE) {
        return step == SQLITE_NOTADB ? sqlite3_errmsg(c.db)
                                     : strict ? unknown(sqlite3_errmsg(c.db)) : std::string();
    }
    if (strict) {
        // Only what Create made gives way: a database made from the schema by other means,
        // and loaded with a user's rows, has every table a demo database has.
        return values.size() == 1 && values[0] == std::to_string(DemoGenerator::kDatabaseMark)
                   ? std::string()
                   : "not made by norvshop demo create";
    }
    // The settings, the users and the saved criteria: read by every run before its report.
    for (const char* table : {"t_SystemProfile", "t_User", "ICReportProfile"}) {
        if (std::find(values.begin(), values.end(), table) == values.end()) {
            return std::string("no such table: ") + table;
        }
    }
    return {};
}

} // namespace

std::string DemoGenerator::NotADemoDatabase(const std::string& path) {
    return WhyNoDemoDatabase(path, false, nullptr);
}

std::string DemoGenerator::NotReplaceable(const std::string& path, bool* cannotTell) {
    if (cannotTell) {
        *cannotTell = false;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0) {
        return {};
    }
    return WhyNoDemoDatabase(path, true, cannotTell);
}

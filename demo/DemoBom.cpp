#include "demo/DemoBom.h"

#include "demo/DemoGenerator.h"
#include "demo/DemoRandom.h"
#include "demo/DemoSqlWriter.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

int64_t Whole(const DemoValue& value) {
    if (const auto* n = std::get_if<int64_t>(&value)) {
        return *n;
    }
    if (const auto* d = std::get_if<double>(&value)) {
        return static_cast<int64_t>(*d);
    }
    return 0;
}

struct Bill {
    int64_t id = 0;
    int64_t item = 0;
    int64_t lastEntry = 0;
    std::vector<int64_t> children; // items on its lines, in entry order
};

} // namespace

DemoBom::DemoBom(DemoSqlWriter& db, uint64_t seed) : m_db(db), m_seed(seed) {}

int DemoBom::Build() {
    DemoRandom rnd(m_seed ^ kSeedMix);
    std::map<int64_t, Bill> bills; // by bill id
    std::map<int64_t, int64_t> billOfItem;
    for (const auto& row : m_db.Select("SELECT FInterID, FItemID FROM ICBOM ORDER BY FInterID")) {
        Bill bill;
        bill.id = Whole(row[0]);
        bill.item = Whole(row[1]);
        bills[bill.id] = bill;
        billOfItem[bill.item] = bill.id;
    }
    for (const auto& row :
         m_db.Select("SELECT FInterID, FEntryID, FItemID FROM ICBOMChild ORDER BY FInterID, FEntryID")) {
        Bill& bill = bills[Whole(row[0])];
        bill.lastEntry = Whole(row[1]);
        bill.children.push_back(Whole(row[2]));
    }
    std::map<int64_t, int64_t> unitOf;
    for (const auto& row : m_db.Select("SELECT FItemID, FUnitID FROM t_ICItem")) {
        unitOf[Whole(row[0])] = Whole(row[1]);
    }
    // Products of planned task orders come first, so that kitting meets the new lines.
    std::set<int64_t> planned;
    for (const auto& row : m_db.Select("SELECT DISTINCT FItemID FROM ICMO WHERE FStatus = 0")) {
        planned.insert(Whole(row[0]));
    }
    std::set<int64_t> usedAsChild;
    for (const auto& [id, bill] : bills) {
        usedAsChild.insert(bill.children.begin(), bill.children.end());
    }
    std::vector<int64_t> allRaw; // materials: on bills, without a bill of their own
    for (int64_t item : usedAsChild) {
        if (!billOfItem.count(item)) {
            allRaw.push_back(item);
        }
    }
    std::vector<int64_t> semis, products; // bill ids
    for (const auto& [id, bill] : bills) {
        (usedAsChild.count(bill.item) ? semis : products).push_back(id);
    }
    std::vector<int64_t> plannedProducts;
    for (int64_t id : products) {
        if (planned.count(bills[id].item)) {
            plannedProducts.push_back(id);
        }
    }
    if (plannedProducts.empty()) {
        plannedProducts = products;
    }

    const int h = m_db.Prepare("ICBOMChild", {"FInterID", "FEntryID", "FItemID", "FUnitID", "FQty",
                                              "FAuxQty", "FScrap", "FMaterielType"});
    int added = 0;
    auto addLine = [&](Bill& bill, int64_t item, double qty, double scrap) {
        m_db.Insert(h, {bill.id, ++bill.lastEntry, item, unitOf[item], qty, qty, scrap,
                        int64_t(371)});
        bill.children.push_back(item);
        ++added;
    };
    auto rawChildren = [&](const Bill& bill) {
        std::vector<int64_t> raw;
        for (int64_t item : bill.children) {
            if (!billOfItem.count(item)) {
                raw.push_back(item);
            }
        }
        return raw;
    };

    // A semi-finished part inside another, always a later one, so no bill contains itself:
    // a product's bill then reaches a third level (product, part, part, material).
    for (size_t i = 0; i + 1 < semis.size(); ++i) {
        if (!rnd.Chance(0.35)) {
            continue;
        }
        const size_t j = static_cast<size_t>(rnd.Between(static_cast<int>(i) + 1,
                                                         static_cast<int>(semis.size()) - 1));
        addLine(bills[semis[i]], bills[semis[j]].item, double(rnd.Between(1, 2)), 0.0);
    }
    // Products of planned orders: every third one takes a material twice, on a second line of
    // its own bill and, where it has a part, as a material of that part as well; every fifth
    // one gets a material line of zero usage.
    for (size_t i = 0; i < plannedProducts.size(); ++i) {
        Bill& bill = bills[plannedProducts[i]];
        const std::vector<int64_t> raw = rawChildren(bill);
        if (i % 3 == 0 && !raw.empty()) {
            const int64_t twice = rnd.Pick(raw);
            addLine(bill, twice, double(rnd.Between(1, 3)), 0.0);
            for (int64_t item : bill.children) {
                auto part = billOfItem.find(item);
                if (part != billOfItem.end()) {
                    addLine(bills[part->second], twice, 1.0, 2.0);
                    break;
                }
            }
        }
        if (i % 5 == 1) {
            // a material not on the bill yet, so that its usage stays zero
            std::vector<int64_t> others;
            for (int64_t item : allRaw) {
                if (std::find(bill.children.begin(), bill.children.end(), item) ==
                    bill.children.end()) {
                    others.push_back(item);
                }
            }
            if (!others.empty()) {
                addLine(bill, rnd.Pick(others), 0.0, 0.0);
            }
        }
    }
    // The clerk may kit too, so that two users' runs can meet on the demo database.
    const int r = m_db.Prepare("t_AccessRight", {"FUserID", "FSystemID", "FObjectID", "FAccess"});
    m_db.Insert(r, {int64_t(DemoGenerator::ClerkUserID), int64_t(1022), int64_t(10), int64_t(0x200000)});
    return added;
}

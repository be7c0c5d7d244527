/*
 * A 1-based list of Variants exposed to automation. The constructor registers Count, LBound,
 * UBound, Add, Clear, an indexed Item that is also the default member, and Remove. Each of these
 * forwards to the C++ methods below, which raise 9 for an index outside 1 to Count.
 */
#include "platform/automation/ItemList.h"

#include "platform/automation/AutomationError.h"

ItemList::ItemList() {
    DefineProperty("Count", [this] { return Variant(static_cast<int32_t>(Count())); });
    DefineProperty("LBound", [this] { return Variant(static_cast<int32_t>(LBound())); });
    DefineProperty("UBound", [this] { return Variant(static_cast<int32_t>(UBound())); });
    DefineMethod("Add", [this](VariantArgs& args) {
        RequireArgs(args, 1);
        Add(args[0]);
        return Variant();
    });
    DefineMethod("Clear", [this](VariantArgs&) {
        Clear();
        return Variant();
    });
    DefineIndexedProperty(
        "Item",
        [this](VariantArgs& index) {
            RequireArgs(index, 1);
            // The index goes through ToLong. Because Item is the default member, an Invoke with an
            // empty name and {2} reads the second item.
            return Item(index[0].ToLong());
        },
        [this](VariantArgs& index, const Variant& value) {
            RequireArgs(index, 1);
            SetItem(index[0].ToLong(), value);
        },
        [this](VariantArgs& index, const Variant& value) {
            RequireArgs(index, 1);
            SetItem(index[0].ToLong(), value);
        });
    SetDefaultMember("Item");
    DefineMethod("Remove", [this](VariantArgs& args) {
        RequireArgs(args, 1);
        Remove(args[0].ToLong());
        return Variant();
    });
}

void ItemList::Add(Variant item) {
    m_items.push_back(std::move(item));
}

const Variant& ItemList::Item(long i) const {
    if (i < 1 || i > Count()) {
        RaiseError(ErrorNumber::SubscriptOutOfRange);
    }
    // The index is 1-based: Item(1) reads m_items[0], and an empty list raises 9 for any index.
    return m_items[static_cast<size_t>(i - 1)];
}

void ItemList::SetItem(long i, Variant item) {
    if (i < 1 || i > Count()) {
        RaiseError(ErrorNumber::SubscriptOutOfRange);
    }
    m_items[static_cast<size_t>(i - 1)] = std::move(item);
}

void ItemList::Remove(long i) {
    if (i < 1 || i > Count()) {
        RaiseError(ErrorNumber::SubscriptOutOfRange);
    }
    // Later items move down one place: removing item 2 of three makes the old third item number 2
    // and Count 2.
    m_items.erase(m_items.begin() + (i - 1));
}

#pragma once
// Ordered collection with items numbered from 1: Count, LBound, UBound (Count; 0 when
// empty), Add (append), Clear, Item (by number; default member).
#include "platform/automation/DispatchObject.h"

#include <vector>

class ItemList : public DispatchObject {
public:
    ItemList();
    std::string ClassName() const override { return "ItemList"; }

    long Count() const { return static_cast<long>(m_items.size()); }
    long LBound() const { return m_items.empty() ? 0 : 1; }
    long UBound() const { return Count(); }
    void Add(Variant item);
    void Clear() { m_items.clear(); }
    // Item i (1..Count); any other number raises 9 "Subscript out of range".
    const Variant& Item(long i) const;
    void SetItem(long i, Variant item);
    void Remove(long i);

    const std::vector<Variant>& Items() const { return m_items; }

private:
    std::vector<Variant> m_items;
};

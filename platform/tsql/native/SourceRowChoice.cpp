/*
 * Keeps a copy of the greatest key tuple offered so far for each target slot, and tells the caller
 * whether the newest offer replaced it. Offer compares an offered tuple with the kept one key by
 * key, rebuilding each kept key as a value through Value. Set stores an offered value into a kept
 * key, copying texts into m_texts.
 */
#include "platform/tsql/native/SourceRowChoice.h"

#include "platform/tsql/native/ExprEvaluator.h"

namespace tsql::native {

SqlValue SourceRowChoice::Value(const Key& key) const {
    switch (key.kind) {
    case SqlValue::Kind::Integer:
        return SqlValue::Int(key.i);
    case SqlValue::Kind::Real:
        return SqlValue::Real(key.r);
    case SqlValue::Kind::Text:
        return SqlValue::Text(m_texts[key.text]);
    default:
        return SqlValue::Null();
    }
}

void SourceRowChoice::Set(Key& key, const SqlValue& v) {
    key.kind = v.kind;
    if (v.kind == SqlValue::Kind::Integer) {
        key.i = v.i;
    } else if (v.kind == SqlValue::Kind::Real) {
        key.r = v.r;
    } else if (v.kind == SqlValue::Kind::Text) {
        // A key's place for texts, once it has one, takes each later text.
        if (key.text == kNoText) {
            key.text = static_cast<uint32_t>(m_texts.size());
            m_texts.emplace_back();
        }
        m_texts[key.text].assign(v.s);
    }
}

bool SourceRowChoice::Offer(size_t slot, const SqlValue* keys) {
    if (slot >= m_slots) {
        m_slots = slot + 1;
        m_keys.resize(m_slots * m_width);
        for (size_t k = 0; k < m_width; ++k) {
            Set(m_keys[slot * m_width + k], keys[k]);
        }
        return true;
    }
    Key* kept = &m_keys[slot * m_width];
    for (size_t k = 0; k < m_width; ++k) {
        // Whole numbers (the rowids) compared at once; the rest as SQLite sorts.
        const bool integers =
            keys[k].kind == SqlValue::Kind::Integer && kept[k].kind == SqlValue::Kind::Integer;
        // With an offered 7 and a kept 5, this gives (1) - (0) = 1, so the offer wins on this key.
        const int c = integers ? (keys[k].i > kept[k].i) - (keys[k].i < kept[k].i)
                               : ExprEvaluator::Compare(keys[k], Value(kept[k]), Collation::Binary);
        if (c < 0) {
            return false;
        }
        if (c > 0) {
            // The keys before k compared equal, so only k and the later keys are rewritten: with
            // kept (3, 'b') and offered (3, 'c'), only the second key is rewritten.
            for (size_t j = k; j < m_width; ++j) {
                Set(kept[j], keys[j]);
            }
            return true;
        }
    }
    // Every key is equal, so the row offered earlier stays.
    return false;
}

} // namespace tsql::native

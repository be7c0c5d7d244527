#include "platform/tsql/native/SourceRowChoice.h"

#include "platform/tsql/native/ExprEvaluator.h"

namespace tsql::native {

SqlValue SourceRowChoice::Key::Value() const {
    switch (kind) {
    case SqlValue::Kind::Integer:
        return SqlValue::Int(i);
    case SqlValue::Kind::Real:
        return SqlValue::Real(r);
    case SqlValue::Kind::Text:
        return SqlValue::Text(text);
    default:
        return SqlValue::Null();
    }
}

void SourceRowChoice::Key::Set(const SqlValue& v) {
    kind = v.kind;
    if (v.kind == SqlValue::Kind::Integer) {
        i = v.i;
    } else if (v.kind == SqlValue::Kind::Real) {
        r = v.r;
    } else if (v.kind == SqlValue::Kind::Text) {
        text.assign(v.s);
    }
}

bool SourceRowChoice::Offer(size_t slot, const SqlValue* keys) {
    if (slot >= m_slots) {
        m_slots = slot + 1;
        m_keys.resize(m_slots * m_width);
        for (size_t k = 0; k < m_width; ++k) {
            m_keys[slot * m_width + k].Set(keys[k]);
        }
        return true;
    }
    Key* kept = &m_keys[slot * m_width];
    for (size_t k = 0; k < m_width; ++k) {
        const int c = ExprEvaluator::Compare(keys[k], kept[k].Value(), Collation::Binary);
        if (c < 0) {
            return false;
        }
        if (c > 0) {
            for (size_t j = k; j < m_width; ++j) {
                kept[j].Set(keys[j]);
            }
            return true;
        }
    }
    return false;
}

} // namespace tsql::native

#include "platform/tsql/native/SortOrder.h"

#include <algorithm>
#include <numeric>

#include "platform/tsql/native/ExprEvaluator.h"
#include "platform/tsql/native/ParallelRows.h"

namespace tsql::native {

namespace {

// A key column made quick to compare, when it is all of one kind: each row's code in `codes`,
// 0 for NULL, else one more than the text's rank or the whole number's distance from the
// least; whole numbers spanning 2^32 or more keep their class in `cls` (0 NULL, 1 number)
// and the number in `rank`. A column of mixed kinds compares the values themselves. A rowid
// key compares its rows' numbers where they lie (kNoRow, NULL, first).
struct Prepared {
    enum class Mode { Integers, Values, Codes, Rows } mode = Mode::Values;
    PoolVector<int64_t> rank;
    PoolVector<uint8_t> cls;
    PoolVector<uint32_t> codes;
    const SortKey* key = nullptr;

    // The code of a row in mode Rows: kNoRow wraps round to 0.
    uint32_t RowCode(uint32_t row) const { return key->rows[row] + 1u; }
};

// A stable sort; many rows are sorted in stretches on several threads, then merged pairwise
// (equal rows keep their order: a merge takes from the earlier stretch first).
template <class Less> void StableSort(PoolVector<uint32_t>& rows, const Less& less) {
    const size_t threads = ParallelRows::Threads(rows.size());
    if (threads <= 1) {
        std::stable_sort(rows.begin(), rows.end(), less);
        return;
    }
    std::vector<size_t> bounds;
    for (size_t i = 0; i <= threads; ++i) {
        bounds.push_back(rows.size() * i / threads);
    }
    ParallelRows::RunTasks(threads, [&](size_t i) {
        std::stable_sort(rows.begin() + static_cast<long>(bounds[i]),
                         rows.begin() + static_cast<long>(bounds[i + 1]), less);
    });
    PoolVector<uint32_t> buffer(rows.size());
    PoolVector<uint32_t>* from = &rows;
    PoolVector<uint32_t>* to = &buffer;
    while (bounds.size() > 2) {
        std::vector<size_t> merged;
        for (size_t i = 0; i + 1 < bounds.size(); i += 2) {
            merged.push_back(bounds[i]);
        }
        merged.push_back(bounds.back());
        const size_t pairs = (bounds.size() - 1) / 2;
        const bool odd = (bounds.size() - 1) % 2 == 1;
        ParallelRows::RunTasks(pairs + (odd ? 1 : 0), [&](size_t p) {
            const auto at = [&](size_t i) { return from->begin() + static_cast<long>(bounds[i]); };
            auto out = to->begin() + static_cast<long>(bounds[2 * p]);
            if (2 * p + 2 < bounds.size()) {
                std::merge(at(2 * p), at(2 * p + 1), at(2 * p + 1), at(2 * p + 2), out, less);
            } else {
                std::copy(at(2 * p), at(2 * p + 1), out); // the last, without a partner
            }
        });
        std::swap(from, to);
        bounds.swap(merged);
    }
    if (from != &rows) {
        rows.swap(*from);
    }
}

Prepared Prepare(const SortKey& key, size_t count, TextDictionary& dictionary) {
    Prepared p;
    p.key = &key;
    if (key.rowIds) {
        p.mode = Prepared::Mode::Rows;
        return p;
    }
    // The kinds of the column and the span of its whole numbers, a stretch of rows per thread
    // (only read), then put together.
    struct Scan {
        bool integers = true, texts = true, any = false, unnumbered = false;
        int64_t least = 0, most = 0;
    };
    std::vector<Scan> scans(ParallelRows::Stretches(count));
    ParallelRows::Run(count, [&](size_t, size_t stretch, size_t first, size_t last) {
        Scan s;
        for (size_t i = first; i < last; ++i) {
            const SqlValue v = key.At(i);
            s.integers = s.integers && (v.kind == SqlValue::Kind::Integer || v.IsNull());
            s.texts = s.texts && (v.kind == SqlValue::Kind::Text || v.IsNull());
            s.unnumbered = s.unnumbered || (v.kind == SqlValue::Kind::Text && v.i <= 0);
            if (v.kind == SqlValue::Kind::Integer) {
                s.least = s.any ? std::min(s.least, v.i) : v.i;
                s.most = s.any ? std::max(s.most, v.i) : v.i;
                s.any = true;
            }
        }
        scans[stretch] = s;
    });
    bool integers = true, texts = true, any = false, unnumbered = false;
    int64_t least = 0, most = 0;
    for (const Scan& s : scans) {
        integers = integers && s.integers;
        texts = texts && s.texts;
        unnumbered = unnumbered || s.unnumbered;
        if (s.any) {
            least = any ? std::min(least, s.least) : s.least;
            most = any ? std::max(most, s.most) : s.most;
            any = true;
        }
    }
    if (!integers && !texts) {
        return p;
    }
    if (integers) {
        if (static_cast<uint64_t>(most) - static_cast<uint64_t>(least) < UINT32_MAX) {
            p.mode = Prepared::Mode::Codes;
            p.codes.resize(count);
            ParallelRows::Run(count, [&](size_t, size_t first, size_t last) {
                for (size_t i = first; i < last; ++i) {
                    const SqlValue v = key.At(i);
                    p.codes[i] = v.IsNull() ? 0
                                            : static_cast<uint32_t>(static_cast<uint64_t>(v.i) -
                                                                    static_cast<uint64_t>(least)) +
                                                  1;
                }
            });
            return p;
        }
        p.mode = Prepared::Mode::Integers;
        p.rank.resize(count);
        p.cls.resize(count);
        for (size_t i = 0; i < count; ++i) {
            const SqlValue v = key.At(i);
            p.cls[i] = v.IsNull() ? 0 : 1;
            p.rank[i] = v.IsNull() ? 0 : v.i;
        }
        return p;
    }
    // Each distinct text once (texts without a number are numbered first, on this thread), in
    // the order first met: equal texts get one rank whatever their order.
    if (unnumbered) {
        for (size_t i = 0; i < count; ++i) {
            const SqlValue v = key.At(i);
            if (v.kind == SqlValue::Kind::Text && v.i <= 0) {
                dictionary.Intern(v.s);
            }
        }
    }
    auto idOf = [&](const SqlValue& v) {
        return v.i > 0 ? static_cast<uint32_t>(v.i) : dictionary.Find(v.s);
    };
    // A text met is marked in the table of ranks, which then gives each of them its rank.
    PoolVector<uint32_t> rankOf(dictionary.Size() + 1, 0);
    PoolVector<uint32_t> ids;
    for (size_t i = 0; i < count; ++i) {
        const SqlValue v = key.At(i);
        if (!v.IsNull()) {
            const uint32_t id = idOf(v);
            if (!rankOf[id]) {
                rankOf[id] = 1;
                ids.push_back(id);
            }
        }
    }
    auto text = [&](uint32_t id) { return SqlValue::Text(dictionary.Text(id)); };
    StableSort(ids, [&](uint32_t a, uint32_t b) {
        return ExprEvaluator::Compare(text(a), text(b), key.collation) < 0;
    });
    uint32_t current = 0;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i > 0 && ExprEvaluator::Compare(text(ids[i - 1]), text(ids[i]), key.collation) != 0) {
            ++current;
        }
        rankOf[ids[i]] = current;
    }
    // Fewer distinct texts than rows: their ranks always fit a code. Every text has its number
    // now: the threads only read.
    p.mode = Prepared::Mode::Codes;
    p.codes.resize(count);
    ParallelRows::Run(count, [&](size_t, size_t first, size_t last) {
        for (size_t i = first; i < last; ++i) {
            const SqlValue v = key.At(i);
            p.codes[i] = v.IsNull() ? 0 : rankOf[idOf(v)] + 1;
        }
    });
    return p;
}

} // namespace

void SortOrder::Sort(const std::vector<SortKey>& keys, PoolVector<uint32_t>& rows,
                     TextDictionary& dictionary) {
    if (keys.empty() || rows.size() < 2) {
        return;
    }
    const size_t count = keys[0].Count();
    std::vector<Prepared> prepared;
    for (const SortKey& k : keys) {
        prepared.push_back(Prepare(k, count, dictionary));
    }
    auto less = [&](uint32_t a, uint32_t b) {
        for (const Prepared& p : prepared) {
            int c;
            if (p.mode == Prepared::Mode::Codes) {
                c = p.codes[a] < p.codes[b] ? -1 : p.codes[a] > p.codes[b] ? 1 : 0;
            } else if (p.mode == Prepared::Mode::Rows) {
                const uint32_t x = p.RowCode(a), y = p.RowCode(b);
                c = x < y ? -1 : x > y ? 1 : 0;
            } else if (p.mode == Prepared::Mode::Values) {
                c = ExprEvaluator::Compare(p.key->At(a), p.key->At(b), p.key->collation);
            } else if (p.cls[a] != p.cls[b]) {
                c = p.cls[a] < p.cls[b] ? -1 : 1;
            } else {
                c = p.rank[a] < p.rank[b] ? -1 : p.rank[a] > p.rank[b] ? 1 : 0;
            }
            if (c != 0) {
                return p.key->desc ? c > 0 : c < 0;
            }
        }
        return false;
    };
    StableSort(rows, less);
}

PoolVector<uint32_t> SortOrder::Of(const std::vector<SortKey>& keys, size_t count,
                                   TextDictionary& dictionary) {
    PoolVector<uint32_t> rows(count);
    std::iota(rows.begin(), rows.end(), 0);
    Sort(keys, rows, dictionary);
    return rows;
}

} // namespace tsql::native

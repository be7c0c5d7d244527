#include "platform/ado/Recordset.h"

#include "platform/ado/RecordsetData.h"
#include "platform/automation/AutomationError.h"
#include "platform/automation/ClassRegistry.h"

#include <cctype>

namespace {

// Parses "Field op literal [AND Field op literal ...]".
std::vector<FilterTerm> ParseFilter(const RecordsetData& d, const std::string& text) {
    std::vector<FilterTerm> terms;
    size_t i = 0;
    const size_t n = text.size();
    auto skipBlanks = [&] {
        while (i < n && std::isspace(static_cast<unsigned char>(text[i]))) {
            ++i;
        }
    };
    auto bad = [] { RaiseError(ErrorNumber::BadArguments); };
    while (true) {
        skipBlanks();
        std::string name;
        if (i < n && text[i] == '[') {
            const size_t close = text.find(']', i);
            if (close == std::string::npos) {
                bad();
            }
            name = text.substr(i + 1, close - i - 1);
            i = close + 1;
        } else {
            while (i < n && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_' ||
                             static_cast<unsigned char>(text[i]) >= 0x80)) {
                name += text[i++];
            }
        }
        const long field = d.FindField(name);
        if (name.empty() || field < 0) {
            bad();
        }
        skipBlanks();
        std::string op;
        while (i < n && (text[i] == '=' || text[i] == '<' || text[i] == '>')) {
            op += text[i++];
        }
        if (op != "=" && op != "<>" && op != "<" && op != ">" && op != "<=" && op != ">=") {
            bad();
        }
        skipBlanks();
        Variant literal;
        if (i < n && (text[i] == '\'' || text[i] == '#')) {
            const char quote = text[i++];
            std::string s;
            bool closed = false;
            while (i < n) {
                if (text[i] == quote) {
                    if (quote == '\'' && i + 1 < n && text[i + 1] == '\'') {
                        s += '\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                s += text[i++];
            }
            if (!closed) {
                bad();
            }
            literal = Variant(s);
        } else {
            std::string s;
            while (i < n && !std::isspace(static_cast<unsigned char>(text[i]))) {
                s += text[i++];
            }
            if (!IsNumericText(s)) {
                bad();
            }
            literal = Variant(Val(s));
        }
        const FieldType type = d.fields[static_cast<size_t>(field)].type;
        if (type != FieldType::Text) {
            double v = 0;
            if (literal.IsString() && type == FieldType::Date &&
                TryParseDate(*literal.GetIfString(), v)) {
                literal = Variant(v);
            } else if (literal.IsString()) {
                if (!IsNumericText(*literal.GetIfString())) {
                    bad();
                }
                literal = Variant(literal.ToDouble());
            }
        }
        FilterTerm term{static_cast<size_t>(field), op, literal, {}, 0};
        d.PrepareTerm(term);
        terms.push_back(std::move(term));
        skipBlanks();
        if (i >= n) {
            break;
        }
        if (i + 3 <= n && EqualsNoCase(std::string_view(text).substr(i, 3), "AND") &&
            (i + 3 == n || std::isspace(static_cast<unsigned char>(text[i + 3])))) {
            i += 3;
            continue;
        }
        bad();
    }
    return terms;
}

} // namespace

Recordset::Recordset()
    : m_data(std::make_shared<RecordsetData>()), m_fields(std::make_shared<::Fields>(m_data)) {
    // Most recordsets are only read through their fields: the members callable by name are
    // registered on the first such call.
    DefineMembersLater();
}

void Recordset::DefineMembers() {
    DefineIndexedProperty(
        "Fields",
        [this](VariantArgs& index) -> Variant {
            if (index.empty()) {
                return Variant(m_fields);
            }
            return Variant(m_fields->Item(index[0]));
        },
        [this](VariantArgs& index, const Variant& value) {
            RequireArgs(index, 1);
            m_fields->Item(index[0])->SetValue(value);
        });
    SetDefaultMember("Fields");
    DefineProperty("EOF", [this] { return Variant(IsEOF()); });
    DefineProperty("BOF", [this] { return Variant(IsBOF()); });
    auto method = [this](const char* name, void (Recordset::*fn)()) {
        DefineMethod(name, [this, fn](VariantArgs&) {
            (this->*fn)();
            return Variant();
        });
    };
    method("MoveFirst", &Recordset::MoveFirst);
    method("MoveNext", &Recordset::MoveNext);
    method("MovePrevious", &Recordset::MovePrevious);
    method("MoveLast", &Recordset::MoveLast);
    DefineMethod("Move", [this](VariantArgs& args) {
        RequireArgs(args, 1);
        Move(args[0].ToLong());
        return Variant();
    });
    DefineProperty("RecordCount", [this] { return Variant(static_cast<int32_t>(RecordCount())); });
    DefineProperty("AbsolutePosition",
                   [this] { return Variant(static_cast<int32_t>(AbsolutePosition())); });
    DefineProperty(
        "Filter", [this] { return Variant(Filter()); },
        [this](const Variant& v) {
            // The numeric form 0 (no filter) clears it, as the empty text does.
            SetFilter(v.IsString() ? *v.GetIfString() : (v.ToLong() == 0 ? "" : v.ToString()));
        });
    DefineProperty("State", [this] { return Variant(static_cast<int32_t>(State())); });
    DefineMethod("Open", [this](VariantArgs& args) {
        // Only the form without source and connection exists here.
        if (!ArgAt(args, 0).IsEmpty() && !ArgAt(args, 0).IsNothing() &&
            !(ArgAt(args, 0).IsString() && ArgAt(args, 0).GetIfString()->empty())) {
            RaiseError(ErrorNumber::BadArguments);
        }
        Open();
        return Variant();
    });
    method("Close", &Recordset::Close);
    method("AddNew", &Recordset::AddNew);
    method("Update", &Recordset::Update);
    method("CancelUpdate", &Recordset::CancelUpdate);
}

void Recordset::Open() {
    RecordsetData& d = *m_data;
    if (d.open) {
        RaiseError(ErrorNumber::ObjectOpen);
    }
    d.open = true;
    d.position = d.VisibleCount() > 0 ? 0 : -1;
}

void Recordset::Close() {
    RecordsetData& d = *m_data;
    d.RequireOpen();
    d.open = false;
    d.cells.Clear();
    d.filter.clear();
    d.terms.clear();
    d.filtered = false;
    d.visible.clear();
    d.position = -1;
    d.edit = RecordsetData::Edit::None;
    d.saved = {};
}

bool Recordset::IsOpen() const {
    return m_data->open;
}

bool Recordset::IsEOF() const {
    const RecordsetData& d = *m_data;
    d.RequireOpen();
    return d.VisibleCount() == 0 || d.position >= d.VisibleCount();
}

bool Recordset::IsBOF() const {
    const RecordsetData& d = *m_data;
    d.RequireOpen();
    return d.VisibleCount() == 0 || d.position < 0;
}

namespace {
void EndEdit(RecordsetData& d) {
    d.edit = RecordsetData::Edit::None;
    d.saved = {};
}

// After a row was appended by a producer: the filter and the cursor as for any new row.
void Appended(RecordsetData& d, bool wasEmpty) {
    const size_t row = d.cells.RowCount() - 1;
    if (d.filtered && d.Matches(row)) {
        d.visible.push_back(row);
    }
    if (wasEmpty && d.VisibleCount() > 0) {
        d.position = 0;
    }
}
} // namespace

// Moving on ends an edit in progress, as Update would. On an empty recordset MoveFirst and
// MoveLast leave BOF and EOF True without an error.
void Recordset::MoveFirst() {
    RecordsetData& d = *m_data;
    d.RequireOpen();
    EndEdit(d);
    d.position = d.VisibleCount() > 0 ? 0 : -1;
}

void Recordset::MoveLast() {
    RecordsetData& d = *m_data;
    d.RequireOpen();
    EndEdit(d);
    d.position = d.VisibleCount() > 0 ? d.VisibleCount() - 1 : -1;
}

void Recordset::MoveNext() {
    Move(1);
}

void Recordset::MovePrevious() {
    Move(-1);
}

void Recordset::Move(long n) {
    RecordsetData& d = *m_data;
    d.RequireOpen();
    if (n == 0) {
        d.RequireCurrent();
        return;
    }
    if ((n > 0 && IsEOF()) || (n < 0 && IsBOF())) {
        RaiseError(ErrorNumber::NoCurrentRecord);
    }
    EndEdit(d);
    long target = d.position + n;
    if (target < 0) {
        target = -1;
    } else if (target > d.VisibleCount()) {
        target = d.VisibleCount();
    }
    d.position = target;
}

long Recordset::RecordCount() const {
    m_data->RequireOpen();
    return m_data->VisibleCount();
}

long Recordset::AbsolutePosition() const {
    const RecordsetData& d = *m_data;
    d.RequireOpen();
    if (d.VisibleCount() == 0) {
        return -1;
    }
    if (d.position < 0) {
        return -2;
    }
    if (d.position >= d.VisibleCount()) {
        return -3;
    }
    return d.position + 1;
}

const std::string& Recordset::Filter() const {
    return m_data->filter;
}

void Recordset::SetFilter(const std::string& filter) {
    RecordsetData& d = *m_data;
    d.RequireOpen();
    const std::string text = TrimText(filter);
    EndEdit(d);
    if (text.empty()) {
        d.filter.clear();
        d.terms.clear();
        d.filtered = false;
        d.visible.clear();
    } else {
        std::vector<FilterTerm> terms = ParseFilter(d, text);
        d.terms = std::move(terms);
        d.filter = filter;
        d.filtered = true;
        d.visible.clear();
        for (size_t row = 0; row < d.cells.RowCount(); ++row) {
            if (d.Matches(row)) {
                d.visible.push_back(row);
            }
        }
    }
    d.position = d.VisibleCount() > 0 ? 0 : -1;
}

void Recordset::AddNew() {
    RecordsetData& d = *m_data;
    d.RequireOpen();
    EndEdit(d);
    d.cells.AppendNullRow();
    const size_t row = d.cells.RowCount() - 1;
    if (d.filtered) {
        d.visible.push_back(row); // a new row stays visible until the filter is set again
    }
    d.position = d.VisibleCount() - 1;
    d.edit = RecordsetData::Edit::Add;
}

void Recordset::Update() {
    RecordsetData& d = *m_data;
    d.RequireOpen();
    if (d.edit == RecordsetData::Edit::None) {
        d.RequireCurrent();
    }
    EndEdit(d);
}

void Recordset::CancelUpdate() {
    RecordsetData& d = *m_data;
    d.RequireOpen();
    if (d.edit == RecordsetData::Edit::Add) {
        // The added row is the last one.
        d.cells.PopRow();
        if (d.filtered) {
            d.visible.pop_back();
        }
        d.position = d.VisibleCount() > 0 ? d.VisibleCount() - 1 : -1;
    } else if (d.edit == RecordsetData::Edit::InProgress) {
        const size_t row = d.CurrentRow();
        d.cells.RestoreRow(row, d.saved);
    }
    EndEdit(d);
}

void Recordset::AppendRow(std::vector<Variant> values) {
    RecordsetData& d = *m_data;
    const size_t width = d.fields.size();
    if (values.size() != width) {
        RaiseError(ErrorNumber::BadArguments);
    }
    for (size_t i = 0; i < width; ++i) {
        if (!d.FitsAsIs(i, values[i])) {
            values[i] = d.Coerce(i, values[i]);
        }
    }
    d.open = true;
    const bool wasEmpty = d.VisibleCount() == 0;
    d.cells.AppendValues(values.data());
    Appended(d, wasEmpty);
}

void Recordset::AppendCells(const RecordsetCell* cells, size_t count) {
    RecordsetData& d = *m_data;
    if (count != d.fields.size()) {
        RaiseError(ErrorNumber::BadArguments);
    }
    d.open = true;
    const bool wasEmpty = d.VisibleCount() == 0;
    d.cells.AppendCells(cells);
    Appended(d, wasEmpty);
}

void Recordset::AppendRows(size_t count,
                           const std::function<void(CellStore& cells, size_t first)>& fill) {
    RecordsetData& d = *m_data;
    d.open = true;
    if (count == 0) {
        return;
    }
    const bool wasEmpty = d.VisibleCount() == 0;
    const size_t first = d.cells.RowCount();
    d.cells.AppendUnfilled(count);
    try {
        fill(d.cells, first);
    } catch (...) {
        while (d.cells.RowCount() > first) {
            d.cells.PopRow(); // rows not all written are not kept
        }
        throw;
    }
    for (size_t row = first; row < first + count; ++row) {
        if (d.filtered && d.Matches(row)) {
            d.visible.push_back(row);
        }
    }
    if (wasEmpty && d.VisibleCount() > 0) {
        d.position = 0;
    }
}

void Recordset::Reserve(size_t) {
    // The cells grow without moving what is stored: nothing to prepare.
}

Variant Recordset::Value(size_t index) const {
    // As Fields().Item(index)->Value(), without the field object.
    const RecordsetData& d = *m_data;
    if (index >= d.fields.size()) {
        RaiseError(ErrorNumber::ItemNotFound);
    }
    d.RequireCurrent();
    return d.cells.Value(d.CurrentRow(), index);
}

Variant Recordset::Value(const std::string& name) const {
    return m_fields->Item(name)->Value();
}

VarType Recordset::CellKind(size_t index) const {
    const RecordsetData& d = *m_data;
    d.RequireCurrent();
    if (index >= d.fields.size()) {
        RaiseError(ErrorNumber::ItemNotFound);
    }
    return d.cells.Kind(d.CurrentRow(), index);
}

std::string_view Recordset::CellText(size_t index) const {
    const RecordsetData& d = *m_data;
    d.RequireCurrent();
    if (index >= d.fields.size()) {
        RaiseError(ErrorNumber::ItemNotFound);
    }
    if (d.cells.Kind(d.CurrentRow(), index) != VarType::String) {
        RaiseError(ErrorNumber::TypeMismatch);
    }
    return d.cells.Text(d.CurrentRow(), index);
}

void Recordset::ReadCells(size_t index, size_t first, size_t count, RecordsetCell* out) const {
    const RecordsetData& d = *m_data;
    d.RequireOpen();
    if (index >= d.fields.size()) {
        RaiseError(ErrorNumber::ItemNotFound);
    }
    if (first > static_cast<size_t>(d.VisibleCount()) ||
        count > static_cast<size_t>(d.VisibleCount()) - first) {
        RaiseError(ErrorNumber::NoCurrentRecord);
    }
    if (!d.filtered) {
        d.cells.ReadColumn(index, first, count, out);
        return;
    }
    for (size_t k = 0; k < count; ++k) {
        d.cells.ReadCell(d.visible[first + k], index, out[k]);
    }
}

void Recordset::SetValue(size_t index, const Variant& value) {
    m_fields->Item(index)->SetValue(value);
}

void Recordset::SetValue(const std::string& name, const Variant& value) {
    m_fields->Item(name)->SetValue(value);
}

void RegisterAdoClasses() {
    ClassRegistry::Instance().Register("ADODB.Recordset",
                                       [] { return std::make_shared<Recordset>(); });
}

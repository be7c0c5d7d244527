#include "platform/suite/RecordPicker.h"

#include "platform/ado/Recordset.h"
#include "platform/automation/NamedValues.h"
#include "platform/suite/SuiteText.h"
#include "platform/ui/LookupWindow.h"

#include <QApplication>

std::string RecordPicker::CellText(const Variant& v) {
    if (v.IsNull() || v.IsEmpty()) {
        return {};
    }
    if (v.Type() == VarType::Date) {
        return FormatDateYMD(v.ToDate());
    }
    if (v.Type() == VarType::Double) {
        return FormatDouble(v.ToDouble());
    }
    if (v.Type() == VarType::Boolean) {
        return v.ToBoolean() ? "1" : "0";
    }
    return v.ToString();
}

std::vector<std::shared_ptr<NamedValues>>
RecordPicker::Pick(const std::string& title, Recordset& rows, const std::vector<Column>& columns,
                   const std::string& searchText, bool multiSelect) {
    std::vector<std::shared_ptr<NamedValues>> records;
    std::vector<QStringList> cells;
    const long fieldCount = rows.Fields().Count();
    while (!rows.IsEOF()) {
        auto record = std::make_shared<NamedValues>();
        for (long f = 0; f < fieldCount; ++f) {
            record->SetValue(rows.Fields().Item(static_cast<size_t>(f))->Name(),
                             rows.Value(static_cast<size_t>(f)));
        }
        QStringList line;
        for (const Column& c : columns) {
            line << QString::fromStdString(CellText(record->GetValue(c.field, Variant())));
        }
        cells.push_back(line);
        records.push_back(record);
        rows.MoveNext();
    }
    QStringList captions;
    for (const Column& c : columns) {
        captions << QString::fromStdString(SuiteText::Localize(c.caption));
    }
    LookupWindow window(QString::fromStdString(SuiteText::Localize(title)), captions, cells,
                        QApplication::activeWindow());
    window.Localize([](const QString& text) { return SuiteText::Localize(text); });
    window.SetMultiSelect(multiSelect);
    window.SetSearchText(QString::fromStdString(searchText));
    std::vector<std::shared_ptr<NamedValues>> picked;
    for (int r : window.Choose()) {
        picked.push_back(records.at(static_cast<size_t>(r)));
    }
    return picked;
}

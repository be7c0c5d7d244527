#pragma once
// A test fixture for report objects run through the suite's own components: for every test
// the classes such a run reaches, a progress window that runs the report at once, a scripted
// prompter, and afterwards the earlier window factory and no host context. Readers of what a
// run leaves on the report object, and a report whose criteria are put in place as its dialog
// would return them.
#include "platform/automation/ItemList.h"
#include "platform/automation/NamedValues.h"
#include "platform/suite/ShareProps.h"
#include "platform/ui/ScriptedPrompter.h"
#include "reports/frame/ColumnDescriptor.h"
#include "reports/frame/ProgressWindow.h"
#include "reports/frame/ReportObject.h"
#include "reports/frame/Result.h"
#include "reports/frame/TitleLine.h"
#include "tests/reports/ReportRunSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class ReportRunFixture : public ::testing::Test {
protected:
    void SetUp() override {
        reportrun::RegisterRunClasses();
        m_previousWindow = reportrun::UseInstantWindow();
    }
    void TearDown() override {
        ProgressWindow::SetFactory(std::move(m_previousWindow));
        ShareProps::ClearAll();
    }

    static std::shared_ptr<NamedValues> ResultOf(const ObjectRef& report) {
        return report->Get("Result").As<NamedValues>();
    }
    // The criteria the report's dialog returned.
    static std::shared_ptr<NamedValues> CriteriaOf(const ObjectRef& report) {
        return std::dynamic_pointer_cast<ReportObject>(report)->Criteria();
    }
    static std::vector<ColumnDescriptor> Columns(const ObjectRef& report) {
        std::vector<ColumnDescriptor> columns;
        auto header = report->Get("Header").As<ItemList>();
        for (int i = 1; header && i <= header->Count(); ++i) {
            columns.push_back(ColumnDescriptor::From(*header->Item(i).As<NamedValues>()));
        }
        return columns;
    }
    static std::vector<std::string> ColumnNames(const ObjectRef& report) {
        std::vector<std::string> names;
        for (const ColumnDescriptor& column : Columns(report)) {
            names.push_back(column.colName);
        }
        return names;
    }
    // The title lines as "index:caption", in the order of the list.
    static std::vector<std::string> IndexedTitles(const ObjectRef& report) {
        std::vector<std::string> lines;
        auto title = report->Get("Title").As<ItemList>();
        for (int i = 1; title && i <= title->Count(); ++i) {
            const TitleLine line = TitleLine::From(*title->Item(i).As<NamedValues>());
            lines.push_back(std::to_string(line.index) + ":" + line.caption);
        }
        return lines;
    }
    // The title captions in the order of their places.
    static std::vector<std::string> OrderedTitles(const ObjectRef& report) {
        std::vector<std::string> lines;
        for (const TitleLine& line : TitleLine::Ordered(*report->Get("Title").As<ItemList>())) {
            lines.push_back(line.caption);
        }
        return lines;
    }

    ProgressWindow::Factory m_previousWindow;
    ScopedScriptedPrompter prompter;
};

// A report whose criteria were accepted, as the dialog's OK leaves them.
template <class Report>
class AcceptedReport : public Report {
public:
    void Accept(std::shared_ptr<NamedValues> criteria) {
        this->m_Filter = std::move(criteria);
        Result::Set(*this->m_Result, true, "");
    }
};

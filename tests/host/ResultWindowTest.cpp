// The result window, offscreen: the two-row grouped header, sum rows set apart, quantities
// with their column's decimals, the merging of "MegerType"/"MegerCol", the tools of "mnuInfo"
// and the CSV export. A screenshot of the window is left in the build folder.
#include "host/ResultWindow.h"
#include "host/GroupedHeaderView.h"
#include "host/ReportTableModel.h"
#include "reports/frame/ColumnDescriptor.h"
#include "reports/frame/Property.h"
#include "reports/frame/TitleLine.h"
#include "tests/frame/FrameStandIns.h"
#include "tests/support/TestFolder.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QTableView>
#include <gtest/gtest.h>

using namespace frametest;

namespace {

ReportRun::Outcome SampleOutcome() {
    ReportRun::Outcome outcome;
    ReportSnapshot& report = outcome.snapshot;
    report.ok = true;
    report.title = std::make_shared<ItemList>();
    report.title->Add(TitleLine::Create("截止日期：2026-12-31", 1));
    report.title->Add(TitleLine::Create("起始日期：2026-12-01", 0));
    report.header = std::make_shared<ItemList>();
    report.header->Add(ColumnDescriptor::Create("物料代码$", "", "1", "FNumber", 1));
    report.header->Add(ColumnDescriptor::Create("报废数量+|", "数量(基本)", "2", "FQty", 1));
    report.header->Add(ColumnDescriptor::Create("", "数量(常用)", "2", "FQtyCu", 1));
    report.property = Property::Create("生产物料报废统计表", 6);
    Property::SetMerge(*report.property, 4, 1);
    Property::SetTools(*report.property, {{"iFilter", true}, {"MakeBill", false}});
    report.rs = std::make_shared<Recordset>();
    report.rs->Fields().Append("FNumber", FieldType::Text, 40);
    report.rs->Fields().Append("FQty", FieldType::Decimal, 0, 18, 3);
    report.rs->Fields().Append("FQtyCu", FieldType::Double);
    report.rs->Fields().Append("FSumSort", FieldType::SmallInt);
    report.rs->Open();
    report.rs->AppendRow({Variant("1.01.001"), Variant(2.5), Variant(0.25), Variant(int16_t{0})});
    report.rs->AppendRow({Variant("1.01.001"), Variant(1.0), Variant(0.1), Variant(int16_t{0})});
    report.rs->AppendRow({Variant("1.01.002"), Variant(4.0), Variant(0.4), Variant(int16_t{0})});
    report.rs->AppendRow({Variant("合计"), Variant(7.5), Variant(0.75), Variant(int16_t{102})});
    report.rs->MoveFirst();
    return outcome;
}

TEST(ResultWindow, RendersTheGroupedHeaderOffscreen) {
    ResultWindow window(SampleOutcome(), HostCommandLine{});
    window.resize(700, 300);
    window.show();
    QApplication::processEvents();

    GroupedHeaderView* header = window.Header();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->height(), 2 * header->RowHeight());
    // The code column: one cell over both rows.
    EXPECT_EQ(header->TopText(0), QString::fromUtf8("物料代码"));
    EXPECT_EQ(header->TopCellRect(0).height(), header->height());
    EXPECT_TRUE(header->BottomCellRect(0).isEmpty());
    // The group: one first-row cell over both of its columns, each with its own second row.
    EXPECT_EQ(header->TopCellRect(1), header->TopCellRect(2));
    EXPECT_EQ(header->TopCellRect(1).width(), header->sectionSize(1) + header->sectionSize(2));
    EXPECT_EQ(header->TopCellRect(1).height(), header->RowHeight());
    EXPECT_EQ(header->TopText(2), QString::fromUtf8("报废数量"));
    EXPECT_EQ(header->BottomText(1), QString::fromUtf8("数量(基本)"));
    EXPECT_EQ(header->BottomCellRect(2).top(), header->RowHeight());

    // Painted: the border between the group's two columns is drawn in the second row only.
    const QImage image = header->grab().toImage();
    ASSERT_FALSE(image.isNull());
    const int border = header->sectionViewportPosition(2);
    auto darkest = [&](int y) {
        int gray = 255;
        for (int x = border - 2; x <= border + 1; ++x) {
            gray = std::min(gray, qGray(image.pixel(x, y)));
        }
        return gray;
    };
    const int upper = 2;                       // above the group caption's text
    const int lower = header->RowHeight() + 3; // inside the second row
    EXPECT_LT(darkest(lower) + 10, darkest(upper));

    const QString folder = QString(NORV_BINARY_DIR) + "/screenshots";
    QDir().mkpath(folder);
    EXPECT_TRUE(window.grab().save(folder + "/result-window.png"));
}

TEST(ResultWindow, TitlesRowsMergingAndTools) {
    ResultWindow window(SampleOutcome(), HostCommandLine{});
    EXPECT_EQ(window.TitleLabel()->text(),
              QString::fromUtf8("生产物料报废统计表\n起始日期：2026-12-01\n截止日期：2026-12-31"));
    ReportTableModel* model = window.Model();
    ASSERT_EQ(model->rowCount(), 4);
    EXPECT_EQ(model->CellText(0, 1), "2.50"); // the host's quantity decimals
    EXPECT_EQ(model->CellText(0, 2), "0.25");
    EXPECT_TRUE(model->IsSumRow(3));
    EXPECT_TRUE(model->data(model->index(3, 0), Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(model->data(model->index(0, 0), Qt::FontRole).isValid());
    model->SetQuantityDecimals(1);
    EXPECT_EQ(model->CellText(0, 1), "2.5");

    // MegerCol 1: equal codes in the first column merge, the total row stays alone.
    EXPECT_EQ(window.Table()->rowSpan(0, 0), 2);
    EXPECT_EQ(window.Table()->rowSpan(2, 0), 1);
    EXPECT_EQ(window.Table()->rowSpan(0, 1), 1);

    EXPECT_FALSE(window.Tool("iFilter")->isVisible()); // hidden by mnuInfo
    EXPECT_TRUE(window.Tool("iDecimal")->isVisible()); // not listed: shown
    EXPECT_TRUE(window.Tool("MakeBill")->isVisible()); // shown by mnuInfo
    EXPECT_FALSE(window.Tool("ParaConfigure")->isVisible());

    const QString file =
        QString::fromStdString((TestProcessFolder() / "result-window.csv").string());
    ASSERT_TRUE(window.ExportCsv(file));
    QFile csv(file);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_EQ(csv.readLine(), QByteArray("FNumber,FQty,FQtyCu,FSumSort\r\n"));
}

TEST(ResultWindow, MergingStaysInsideTheRunsOfTheColumnToTheLeft) {
    ReportRun::Outcome outcome = SampleOutcome();
    Property::SetMerge(*outcome.snapshot.property, 4, 2);
    outcome.snapshot.rs = std::make_shared<Recordset>();
    auto& rs = *outcome.snapshot.rs;
    rs.Fields().Append("FNumber", FieldType::Text, 40);
    rs.Fields().Append("FQty", FieldType::Double);
    rs.Fields().Append("FQtyCu", FieldType::Double);
    rs.Open();
    rs.AppendRow({Variant("A"), Variant(1.0), Variant(1.0)});
    rs.AppendRow({Variant("B"), Variant(1.0), Variant(1.0)});
    rs.AppendRow({Variant("B"), Variant(1.0), Variant(2.0)});
    ReportTableModel model(outcome.snapshot);
    std::vector<std::tuple<int, int, int>> spans;
    for (const auto& span : model.MergedSpans()) {
        spans.emplace_back(span.row, span.column, span.rows);
    }
    // Column 0 merges B,B; column 1 may not merge A's 1.0 with B's 1.0 across that boundary.
    EXPECT_EQ(spans, (std::vector<std::tuple<int, int, int>>{{1, 0, 2}, {1, 1, 2}}));

    Property::SetMerge(*outcome.snapshot.property, 0, 2);
    EXPECT_TRUE(ReportTableModel(outcome.snapshot).MergedSpans().empty());
}

} // namespace

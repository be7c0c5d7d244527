// The reports' title lines in English and in traditional Chinese, run from their dialogs on the
// demo database: a line put together from a label and a value, or from a name, "range" and
// "all", reads as a phrase in English (a blank after a colon, none between a word and the next
// piece missing), and the Chinese lines stay as they always read; so do the execution summary's
// product column captions.
#include "core/MMTS.h"
#include "platform/automation/Automation.h"
#include "platform/automation/ItemList.h"
#include "platform/automation/NamedValues.h"
#include "platform/suite/ShareProps.h"
#include "platform/ui/ScriptedPrompter.h"
#include "reports/frame/FilterForm.h"
#include "reports/frame/Result.h"
#include "reports/frame/TitleLine.h"
#include "tests/reports/ReportRunSupport.h"
#include "tests/support/FormFill.h"
#include "tests/support/ReportRunFixture.h"

#include <gtest/gtest.h>

#include <QLineEdit>

#include <algorithm>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace {

class TitleLanguage : public ReportRunFixture {
protected:
    // A demo database laid around today, so that every dialog's own dates find data, planning
    // cycles among them.
    static void SetUpTestSuite() {
        s_path = (TestProcessFolder() / "title-language-demo.db").string();
        DemoOptions options;
        options.orders = 60;
        options.seed = 7;
        DemoGenerator(options).Create(s_path);
    }
    void TearDown() override {
        ReportRunFixture::TearDown();
        ResetTextServices();
    }

    // The title lines by their place, of a run of the report from its dialog as it opens, the
    // code boxes txtItem(0) and txtItem(1) holding `from` and `to`.
    std::map<int, std::string> Titles(const std::string& progId, const std::string& module,
                                      const std::string& language, const std::string& from = {},
                                      const std::string& to = {}) {
        std::filesystem::remove(FilterForm::IniFileName());
        ShareProps::Publish("PropsString", "Data={Provider=SQLite;Data Source=" + s_path +
                                               "};UserID=16394;UserName=demo;SubID=" + module +
                                               ";Language=" + language);
        ShareProps::Publish("AcctName", "demo");
        ResetTextServices(); // the language is read again
        ObjectRef report = CreateObject(progId);
        report->Let("ExtFirter", Variant(ReportIdOf(progId)));
        FillNextDialog(report, [&](FilterForm& form) {
            for (int box : {0, 1}) {
                if (QLineEdit* code = form.CodeBoxAt(box)) {
                    code->setText(QString::fromStdString(box == 0 ? from : to));
                }
            }
            form.PressOK();
            if (form.isVisible()) {
                ADD_FAILURE() << "the dialog kept its criteria: " << prompter->Last().prompt;
                form.reject();
            }
        });
        report->Call("ShowFilter");
        report->Call("GetReportData");
        m_captions.clear();
        auto header = report->Get("Header").As<ItemList>();
        for (long i = 1; header && i <= header->Count(); ++i) {
            auto column = header->Item(i).As<NamedValues>();
            m_captions.push_back(column ? column->Text("FColCaption") : std::string());
        }
        std::map<int, std::string> lines;
        auto title = report->Get("Title").As<ItemList>();
        EXPECT_TRUE(title) << progId << " built no title";
        for (long i = 1; title && i <= title->Count(); ++i) {
            const TitleLine line = TitleLine::From(*title->Item(i).As<NamedValues>());
            lines[line.index] = line.caption;
        }
        return lines;
    }
    static std::string ReportIdOf(const std::string& progId) {
        return progId.substr(progId.find_first_of("0123456789"));
    }

    static std::string s_path;
    std::vector<std::string> m_captions; // the column captions of the last run
};

std::string TitleLanguage::s_path;

TEST_F(TitleLanguage, LinesPutTogetherFromPiecesReadAsPhrases) {
    struct Case {
        const char* progId;
        const char* module;
        const char* language;
        const char* from;
        const char* to;
        int index;
        const char* line;
    };
    const Case cases[] = {
        // The execution summary's product range: a name, "range" and "all".
        {"NorvShopRpt.Rpt405", "CJ", "EN", "", "", 4, "Product range: All products"},
        {"NorvShopRpt.Rpt405", "CJ", "CHT", "", "", 4, "產品範圍：所有產品"},
        {"NorvShopRpt.Rpt405", "CJ", "CHS", "", "", 4, "产品范围：所有产品"},
        {"NorvShopRpt.Rpt405", "CJ", "EN", "01", "09", 4, "Product range: 01 -- 09"},
        {"NorvShopRpt.Rpt405", "CJ", "CHT", "01", "09", 4, "產品範圍：01 -- 09"},
        // The scrap report's status and suspension labels end in an ASCII colon.
        {"NorvShopRpt.Rpt447", "CJ", "EN", "", "", 4, "Task order status: All"},
        {"NorvShopRpt.Rpt447", "CJ", "EN", "", "", 6, "Suspension flag: All"},
        {"NorvShopRpt.Rpt447", "CJ", "CHT", "", "", 4, "任務單狀態:全部"},
        {"NorvShopRpt.Rpt447", "CJ", "CHT", "", "", 6, "掛起標誌:全部"},
        {"NorvShopRpt.Rpt447", "CJ", "CHS", "", "", 4, "任务单状态:全部"},
        {"NorvShopRpt.Rpt447", "SUBC", "EN", "", "", 4, "Subcontract order status: All"},
        {"NorvShopRpt.Rpt447", "SUBC", "EN", "", "", 6, "Suspension flag: None"},
        {"NorvShopRpt.Rpt447", "SUBC", "CHT", "", "", 4, "委外訂單狀態:全部"},
        {"NorvShopRpt.Rpt447", "SUBC", "CHT", "", "", 6, "掛起標誌:無"},
        // A label already followed by its blank gets no second one.
        {"NorvShopRpt.Rpt400", "CJ", "EN", "01", "09", 2, "Material code range: 01 -- 09"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.progId) + " " + c.module + " " + c.language + " " + c.from);
        EXPECT_EQ(Titles(c.progId, c.module, c.language, c.from, c.to)[c.index], c.line);
    }
}

// The execution summary's product columns are captioned as whole phrases too.
TEST_F(TitleLanguage, TheSummarysProductColumnsReadAsPhrases) {
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"EN", {"Product code$", "Product name$"}},
        {"CHT", {"產品代碼$", "產品名稱$"}},
        {"CHS", {"产品代码$", "产品名称$"}},
    };
    for (const auto& [language, captions] : cases) {
        SCOPED_TRACE(language);
        Titles("NorvShopRpt.Rpt405", "CJ", language);
        for (const std::string& caption : captions) {
            EXPECT_NE(std::find(m_captions.begin(), m_captions.end(), caption), m_captions.end())
                << caption << " in " << ::testing::PrintToString(m_captions);
        }
    }
}

// Every report's English title, as it opens and with a range in its first code boxes: no
// word runs into the next piece, and no colon after a word runs into its value.
TEST_F(TitleLanguage, NoEnglishTitleRunsItsPiecesTogether) {
    const char* const reports[] = {
        "NorvShopRpt.Rpt400", "NorvShopRpt.Rpt401", "NorvShopRpt.Rpt405",  "NorvShopRpt.Rpt409",
        "NorvShopRpt.Rpt415", "NorvShopRpt.Rpt430", "NorvShopRpt.Rpt433",  "NorvShopRpt.Rpt437",
        "NorvShopRpt.Rpt438", "NorvShopRpt.Rpt447", "NorvShopRpt.CRpt548", "NorvShopRpt.Rpt600",
    };
    const std::regex runTogether("[a-z][A-Z]|[A-Za-z]:[^ ]|[A-Za-z][0-9]");
    for (const char* progId : reports) {
        for (const std::string module : {"CJ", "SUBC"}) {
            for (const bool range : {false, true}) {
                SCOPED_TRACE(std::string(progId) + " " + module + (range ? " range" : ""));
                const auto lines =
                    Titles(progId, module, "EN", range ? "01" : "", range ? "09" : "");
                EXPECT_FALSE(lines.empty());
                for (const auto& [index, line] : lines) {
                    EXPECT_FALSE(std::regex_search(line, runTogether)) << index << ": " << line;
                }
            }
        }
    }
}

} // namespace

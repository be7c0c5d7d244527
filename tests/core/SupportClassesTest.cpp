// The core's own stand-ins: the help viewer and the font loader, the middle-tier wrappers and
// the wait cursor.
#include "CoreFakes.h"
#include "RecordsetMaker.h"

#include "core/MRpt.h"
#include "core/WaitCursor.h"
#include "platform/automation/Automation.h"
#include "platform/automation/NamedValues.h"
#include "platform/suite/FontLoader.h"
#include "platform/suite/HelpViewer.h"

#include <QCursor>
#include <QGuiApplication>

#include <fstream>

namespace {

class HelpViewerTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        UseFakeLoader();
        host.SetContext("Language=CHS");
        UseCoreSupportClasses();
        ::unsetenv("NORV_HELP_DIR");
        m_previous = HelpViewer::SetUrlOpener([this](const std::string& url) {
            opened.push_back(url);
            return openResult;
        });
    }
    void TearDown() override {
        HelpViewer::SetUrlOpener(m_previous);
        ::unsetenv("NORV_HELP_DIR");
        CoreTest::TearDown();
    }
    std::vector<std::string> opened;
    bool openResult = true;
    HelpViewer::UrlOpener m_previous;
};

TEST_F(HelpViewerTest, TopicPageOpensFromTheHelpFolder) {
    const auto folder = m_dataDir / "help";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "330183.html") << "<html>issue variance</html>";
    ::setenv("NORV_HELP_DIR", folder.c_str(), 1);

    EXPECT_TRUE(HandleHelpKey(112, 330183, "", 0, "", 0));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "file://" + (folder / "330183.html").string());
    EXPECT_TRUE(prompter->Messages().empty());

    // A topic without a page: one message naming the topic, nothing opened.
    EXPECT_FALSE(HandleHelpKey(112, 340222, "", 0, "", 0));
    EXPECT_EQ(opened.size(), 1u);
    ASSERT_EQ(prompter->Messages().size(), 1u);
    EXPECT_NE(prompter->Last().prompt.find("340222"), std::string::npos);
}

TEST_F(HelpViewerTest, WebAddressFromTheSettingsFile) {
    std::ofstream(m_dataDir / "NorvHelp.ini") << "[Help]\nHelpLocation=https://help.example/shop\n";
    EXPECT_EQ(HelpViewer::HelpLocation(), "https://help.example/shop");
    ObjectRef viewer = CreateObject("NorvCHMResTool.ClsCHMHelp");
    CallByName(viewer, "ShowHELP", CallKind::Method,
               {Variant(int32_t(330110)), Variant(int16_t(0)), Variant(""), Variant(int32_t(0)),
                Variant(""), Variant(int32_t(0))});
    EXPECT_EQ(opened, (std::vector<std::string>{"https://help.example/shop/330110.html"}));
}

TEST_F(HelpViewerTest, NoLocationOrABrowserThatFailsIsAClearError) {
    try {
        HelpViewer().ShowHELP(330104);
        FAIL() << "expected an error";
    } catch (const AutomationError& e) {
        EXPECT_NE(e.Description().find("NORV_HELP_DIR"), std::string::npos);
        EXPECT_EQ(e.Source(), "NorvCHMResTool.ClsCHMHelp");
    }
    EXPECT_TRUE(opened.empty());

    ::setenv("NORV_HELP_DIR", "https://help.example", 1);
    openResult = false;
    EXPECT_THROW(HelpViewer().ShowHELP(330104), AutomationError);
}

TEST(FontLoaderTest, FamiliesShowTheLanguagesCharacters) {
    const std::pair<const char*, const char*> cases[] = {
        {"CHS", "Noto Sans CJK SC"}, {"chs", "Noto Sans CJK SC"}, {"CHT", "Noto Sans CJK TC"},
        {"cht", "Noto Sans CJK TC"}, {"EN", "DejaVu Sans"},       {"", "Noto Sans CJK SC"},
    };
    for (const auto& [language, family] : cases) {
        SCOPED_TRACE(language);
        const auto families = FontLoader::FamiliesFor(language);
        ASSERT_FALSE(families.empty());
        EXPECT_EQ(families.front(), family);
    }
    // English windows still show Chinese data.
    const auto english = FontLoader::FamiliesFor("en");
    EXPECT_NE(std::find(english.begin(), english.end(), "Noto Sans CJK SC"), english.end());
}

class MiddleTierTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        host.SetContext("Data={x};UserID=2");
        auto data = std::make_shared<FakeObject>("data");
        data->Method("GetICMOExec", [this](VariantArgs& args) {
            record(args);
            auto criteria = args.at(1).As<NamedValues>();
            criteria->SetValue("OK", Variant(true)); // a callee may answer through the criteria
            auto other = std::make_shared<NamedValues>();
            other->SetValue("Replaced", Variant(true));
            args[1] = Variant(other); // and may replace the object passed by reference
            return Variant(MakeRecordset({{"FBillNo", FieldType::Text}}, {{Variant("W1")}}));
        });
        data->Method("GetPlanAmountData", [this](VariantArgs& args) {
            record(args);
            return Variant(MakeRecordset({{"FQty", FieldType::Double}}, {}));
        });
        data->Method("GetItemMaxLevel", [this](VariantArgs& args) {
            record(args);
            return args.at(1).ToLong() == 4 ? Variant(int16_t(3)) : Variant::Null();
        });
        data->Method("GetPeriodStartDate", [this](VariantArgs& args) {
            record(args);
            return Variant::FromDate(DateSerial(args.at(1).ToLong(), args.at(2).ToLong(), 1));
        });
        m_fakes.AddShared("NorvMShopRpt.data", data);
    }
    void record(const VariantArgs& args) {
        std::string call;
        for (const auto& a : args) {
            call += TypeName(a) + ":" + (a.IsObject() ? "" : a.IsEmpty() ? "" : a.ToString()) + " ";
        }
        calls.push_back(call);
    }
    std::vector<std::string> calls;
};

TEST_F(MiddleTierTest, EveryCallPassesTheContextFirst) {
    ObjectRef criteria = std::make_shared<NamedValues>();
    auto original = criteria;
    auto rs = MiddleTier::NamedQuery("GetICMOExec", criteria);
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->Value(size_t{0}).ToString(), "W1");
    EXPECT_EQ(calls.back(), "String:Data={x};UserID=2 NamedValues: ");
    EXPECT_EQ(std::dynamic_pointer_cast<NamedValues>(original)->Text("OK"), "True");
    EXPECT_TRUE(std::dynamic_pointer_cast<NamedValues>(criteria)->Exists("Replaced"));

    ObjectRef scripts = std::make_shared<NamedValues>();
    ASSERT_TRUE(MiddleTier::GetPlanAmountData(scripts));
    EXPECT_EQ(calls.back(), "String:Data={x};UserID=2 NamedValues: Empty: Integer:0 ");

    EXPECT_EQ(MiddleTier::GetItemMaxLevel(4), 3);
    EXPECT_EQ(MiddleTier::GetItemMaxLevel(1), 0);
    EXPECT_DOUBLE_EQ(MiddleTier::GetPeriodStartDate(2026, 3), DateSerial(2026, 3, 1));
    EXPECT_EQ(calls.back(), "String:Data={x};UserID=2 Long:2026 Long:3 ");

    ClassRegistry::Instance().Unregister("NorvMShopRpt.data");
    EXPECT_THROW(MiddleTier::GetItemMaxLevel(4), AutomationError);
}

TEST(WaitCursorTest, NestedWaitsPutThePointerBackOnce) {
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        WaitCursor wait;
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        wait.Begin();
        wait.End();
        EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
        WaitCursor inner;
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

} // namespace

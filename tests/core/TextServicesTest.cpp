// Edition prefix, language field names, the apostrophe check of the filter dialogs, F1 help,
// the query-error message and form fonts.
#include "CoreFakes.h"

#include "core/MMTS.h"
#include "core/MRpt.h"
#include "platform/automation/ItemList.h"
#include "platform/suite/HelpViewer.h"
#include "platform/suite/WidgetObject.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

class TextServicesTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        UseFakeLoader();
        host.SetContext("UserID=1;Language=CHS");
        loader.texts = {{"岚鹭提示", "岚鹭提示"},
                        {"过滤条件", "过滤条件"},
                        {"%1错误，可能含有非法字符:%2，请重新输入！",
                         "%1错误，可能含有非法字符:%2，请重新输入！"},
                        {"过滤条件错误，可能含有非法字符:'，请重新输入！",
                         "过滤条件错误，可能含有非法字符:'，请重新输入！"}};
    }
};

TEST_F(TextServicesTest, EditionPrefixFollowsTheContextsVersion) {
    struct Case {
        const char* context;
        const char* progId;
        const char* result;
    };
    const Case cases[] = {
        {"NorvVersion=qpa", "NorvMCaculateRpt.Profile", "QPA_NorvMCaculateRpt.Profile"},
        {"NorvVersion= QPA ", "NorvMCaculateRpt.Profile", "QPA_NorvMCaculateRpt.Profile"},
        {"NorvVersion=QPB", "NorvMCaculateRpt.Profile", "NorvMCaculateRpt.Profile"},
        {"NorvVersion=", "NorvMCaculateRpt.Profile", "NorvMCaculateRpt.Profile"},
        {"UserID=1", "NorvMCaculateRpt.Profile", "NorvMCaculateRpt.Profile"},
        {"NorvVersion=QPA", "QPA_NorvMCaculateRpt.Profile", "QPA_NorvMCaculateRpt.Profile"},
        {"NorvVersion=QPA", "qpa_NorvSaleRpt.Rpt129", "qpa_NorvSaleRpt.Rpt129"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.context);
        host.SetContext(c.context);
        EXPECT_EQ(EditionProgID(c.progId), c.result);
    }
    EXPECT_EQ(EditionPrefix("Qpa"), "QPA_");
    EXPECT_EQ(EditionPrefix("QPC"), "");
    host.failure = std::make_unique<AutomationError>(5, "host gone");
    EXPECT_EQ(EditionProgID("NorvMCaculateRpt.Profile"), "NorvMCaculateRpt.Profile");
}

TEST_F(TextServicesTest, LanguageFieldNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"Language=cht", "FName_CHT"}, {"Language=EN", "FName_EN"}, {"Language=en", "FName_EN"},
        {"Language=CHS", "FName"},     {"UserID=1", "FName"},
    };
    for (const auto& [context, result] : cases) {
        SCOPED_TRACE(context);
        host.SetContext(context);
        EXPECT_EQ(LangFieldName(" FName"), result);
    }
    host.failure = std::make_unique<AutomationError>(5, "host gone");
    EXPECT_EQ(LangFieldName(" FName "), "FName");
    host.failure.reset();
    host.SetContext("Language=CHT");
    EXPECT_EQ(LangFieldName("FName "), "FName _CHT"); // the name is trimmed after the suffix
}

// A form object as the check reads it: Controls with TypeName and Text.
ObjectRef MakeForm(const std::vector<std::pair<std::string, std::string>>& controls,
                   int* textReads = nullptr) {
    auto list = std::make_shared<ItemList>();
    for (const auto& [type, text] : controls) {
        auto control = std::make_shared<FakeObject>(type);
        control->Property("Text", [text, textReads] {
            if (textReads) {
                ++*textReads;
            }
            return Variant(text);
        });
        list->Add(Variant(ObjectRef(control)));
    }
    auto form = std::make_shared<FakeObject>("Form");
    form->Property("Controls", [list] { return Variant(ObjectRef(list)); });
    return form;
}

TEST_F(TextServicesTest, IllegalCharacterIsReportedOnceForTheFirstTextBox) {
    ObjectRef form = MakeForm({{"Label", "it's a label"},
                               {"TextBox", "A-100"},
                               {"textbox", "O'Neil"},
                               {"TextBox", "x'y"}});
    EXPECT_FALSE(CheckIllegalChars(form, "'", "物料代码"));
    ASSERT_EQ(prompter->Messages().size(), 1u);
    EXPECT_EQ(prompter->Last().prompt, "物料代码错误，可能含有非法字符:'，请重新输入！");
    EXPECT_EQ(prompter->Last().title, "岚鹭提示");

    prompter->ClearMessages();
    EXPECT_FALSE(CheckIllegalChars(form, "'", ""));
    EXPECT_EQ(prompter->Last().prompt, "过滤条件错误，可能含有非法字符:'，请重新输入！");

    prompter->ClearMessages();
    EXPECT_TRUE(CheckIllegalChars(MakeForm({{"TextBox", "A-100"}, {"ComboBox", "'"}}), "'", ""));
    EXPECT_FALSE(CheckIllegalChars(MakeForm({{"TextBox", "批次＃1"}}), "%＃", "批次"));
    EXPECT_EQ(prompter->Last().prompt, "批次错误，可能含有非法字符:＃，请重新输入！");
}

TEST_F(TextServicesTest, BlankCharactersPassWithoutLookingAtTheForm) {
    int reads = 0;
    ObjectRef form = MakeForm({{"TextBox", "O'Neil"}}, &reads);
    EXPECT_TRUE(CheckIllegalChars(form, "   ", "x"));
    EXPECT_TRUE(CheckIllegalChars(form, "", "x"));
    EXPECT_EQ(reads, 0);
    EXPECT_TRUE(prompter->Messages().empty());
}

TEST_F(TextServicesTest, ControlThatFailsIsSkipped) {
    auto list = std::make_shared<ItemList>();
    auto broken = std::make_shared<FakeObject>("TextBox");
    broken->Property("Text", []() -> Variant { RaiseError(91); });
    list->Add(Variant(ObjectRef(broken)));
    auto good = std::make_shared<FakeObject>("TextBox");
    good->Property("Text", [] { return Variant("a'b"); });
    list->Add(Variant(ObjectRef(good)));
    auto form = std::make_shared<FakeObject>("Form");
    form->Property("Controls", [list] { return Variant(ObjectRef(list)); });
    EXPECT_FALSE(CheckIllegalChars(form, "'", "x"));
    EXPECT_TRUE(CheckIllegalChars(std::make_shared<FakeObject>("NoControls"), "'", "x"));
    EXPECT_TRUE(CheckIllegalChars(nullptr, "'", "x"));
}

TEST_F(TextServicesTest, QtDialogIsCheckedThroughItsTextFieldsOnly) {
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* group = new QGroupBox("范围", &dialog);
    auto* inner = new QVBoxLayout(group);
    auto* from = new QLineEdit("A'1", group);
    inner->addWidget(from);
    auto* date = new QDateEdit(&dialog); // its inner editor is no text box
    auto* combo = new QComboBox(&dialog);
    combo->setEditable(true);
    combo->setEditText("x'y");
    layout->addWidget(group);
    layout->addWidget(date);
    layout->addWidget(combo);
    layout->addWidget(new QLabel("l'abel", &dialog));

    ObjectRef form = WidgetObject::Wrap(&dialog);
    EXPECT_FALSE(CheckIllegalChars(form, "'", "代码"));
    from->setText("A1");
    EXPECT_TRUE(CheckIllegalChars(form, "'", "代码"));
    EXPECT_EQ(prompter->Messages().size(), 1u);
}

TEST_F(TextServicesTest, F1OpensTheTopicOtherKeysDoNothing) {
    std::vector<std::string> calls;
    auto help = std::make_shared<FakeObject>("ClsCHMHelp");
    help->Method("ShowHELP", [&calls](VariantArgs& args) {
        std::string call;
        for (const auto& a : args) {
            call += a.ToString() + "|";
        }
        calls.push_back(call);
        EXPECT_EQ(args.at(1).Type(), VarType::Integer);
        return Variant();
    });
    int created = 0;
    m_fakes.Add("NorvCHMResTool.ClsCHMHelp", [&created, help] {
        ++created;
        return help;
    });
    EXPECT_FALSE(HandleHelpKey(113, 330183));
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(HandleHelpKey(112, 330183, "", 0, "", 0));
    EXPECT_TRUE(HandleHelpKey(112, 340222, "", 0, "", 0));
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], "330183|0||0||0|");
    EXPECT_EQ(created, 1); // kept for the process
    EXPECT_TRUE(prompter->Messages().empty());
}

TEST_F(TextServicesTest, F1WithoutHelpComponentShowsOneMessage) {
    EXPECT_FALSE(HandleHelpKey(112, 330104));
    ASSERT_EQ(prompter->Messages().size(), 1u);
    EXPECT_EQ(prompter->Last().prompt, StandardErrorText(ErrorNumber::CannotCreateObject));
    EXPECT_EQ(prompter->Last().Icon(), MsgBoxStyle::Information);
}

TEST_F(TextServicesTest, F1WithoutHelpLocationSaysWhatIsMissing) {
    UseCoreSupportClasses();
    ::unsetenv("NORV_HELP_DIR");
    EXPECT_FALSE(HandleHelpKey(112, 330104));
    ASSERT_EQ(prompter->Messages().size(), 1u);
    EXPECT_NE(prompter->Last().prompt.find("NORV_HELP_DIR"), std::string::npos);
}

TEST_F(TextServicesTest, QueryErrorMessages) {
    ShowQueryError(AutomationError(0, ""));
    EXPECT_TRUE(prompter->Messages().empty());

    const AutomationError syntax(static_cast<int32_t>(0x80040E14u), "Incorrect syntax near 'x'.");
    ShowQueryError(syntax);
    ASSERT_EQ(prompter->Messages().size(), 1u);
    EXPECT_EQ(prompter->Last().prompt, "过滤条件错误，可能含有非法字符:'，请重新输入！");
    // The unsigned form of the same code is the same error.
    ShowQueryError(AutomationError(0x80040E14L, "Incorrect syntax"));
    EXPECT_EQ(prompter->Last().prompt, "过滤条件错误，可能含有非法字符:'，请重新输入！");

    loader.texts["Invalid object name 'ICMO'."] = "对象名 'ICMO' 无效。";
    try {
        throw AutomationError(208, "Invalid object name 'ICMO'.", "NorvMShopRpt.data");
    } catch (const AutomationError& pending) {
        ShowQueryError();
        EXPECT_EQ(prompter->Last().prompt, "对象名 'ICMO' 无效。");
        EXPECT_EQ(pending.Number(), 208);
        EXPECT_EQ(pending.Description(), "Invalid object name 'ICMO'.");
    }
    const size_t shown = prompter->Messages().size();
    ShowQueryError(); // outside a handler: nothing pending
    EXPECT_EQ(prompter->Messages().size(), shown);
}

TEST_F(TextServicesTest, FormFontFollowsTheContextLanguage) {
    UseCoreSupportClasses();
    host.SetContext("Language=CHT");
    QDialog dialog;
    auto* edit = new QLineEdit(&dialog);
    SetFormFont(WidgetObject::Wrap(&dialog));
    EXPECT_EQ(dialog.font().families().value(0), "Noto Sans CJK TC");
    EXPECT_EQ(edit->font().families().value(0), "Noto Sans CJK TC");
    // Not a window: the font loader's error reaches the caller.
    EXPECT_THROW(SetFormFont(std::make_shared<FakeObject>("NotAForm")), AutomationError);
}

} // namespace

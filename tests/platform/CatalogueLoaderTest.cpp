// The resource loader and language components as callers reach them: by ProgID and member
// name.
#include "platform/automation/Automation.h"
#include "platform/automation/AutomationError.h"
#include "platform/suite/LangInfo.h"
#include "platform/suite/LanguageClasses.h"
#include "platform/suite/ResLoader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Fixture: each test starts from the shipped demo catalogues and a loader object of its own. A
// test may switch to a temporary folder of its own, which TearDown deletes.
class CatalogueLoaderTest : public ::testing::Test {
protected:
    // RegisterLanguageClasses has to run before CreateObject, because the loader is reached only
    // through its ProgID. The folder is set before any lookup, so the tests read the demo
    // catalogues and not the folder beside the program.
    void SetUp() override {
        RegisterLanguageClasses();
        ResLoader::SetCatalogueFolder(fs::path(NORV_SOURCE_DIR) / "demo/share/lang");
        m_loader = CreateObject("NorvResLoader.Loader");
    }
    // Setting an empty folder brings back the default (lang beside the program, as
    // DefaultFolderIsLangBesideTheProgram shows), so a folder chosen by one test does not carry
    // over to the next.
    void TearDown() override {
        ResLoader::SetCatalogueFolder({});
        if (!m_tempFolder.empty()) {
            fs::remove_all(m_tempFolder);
        }
    }

    // Both properties go through the late-bound Let, as an outside caller would set them. Base
    // "Set" with language "en" reads the file Set.en.po in the catalogue folder.
    void Use(const std::string& base, const std::string& language) {
        m_loader->Let("ResFileBaseName", base);
        m_loader->Let("LanguageID", language);
    }
    // LoadString takes the key as its only argument. A key that has no translation comes back
    // unchanged.
    std::string Load(const std::string& key) {
        return m_loader->Call("LoadString", {key}).ToString();
    }

    // A catalogue folder of the test's own with one file.
    void UseFolderWith(const std::string& fileName, const std::string& text) {
        // The process id and the test name make the folder name unique, so parallel runs and
        // different tests never write into the same folder.
        m_tempFolder = fs::temp_directory_path() /
                       ("norv-catalogue-" + std::to_string(::getpid()) + "-" +
                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_tempFolder);
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before the loader opens it.
        std::ofstream(m_tempFolder / fileName) << text;
        ResLoader::SetCatalogueFolder(m_tempFolder);
    }

    // Created anew by SetUp for each test.
    ObjectRef m_loader;
    // Stays empty unless UseFolderWith ran; TearDown deletes it only in that case.
    fs::path m_tempFolder;
};

// Property names resolve without regard to case (languageid, RESFILEBASENAME), and both properties
// start empty. MemberNames gives the declared spellings in a fixed order.
TEST_F(CatalogueLoaderTest, PropertiesKeepWhatTheCallerSet) {
    EXPECT_EQ(m_loader->Get("ResFileBaseName").ToString(), "");
    EXPECT_EQ(m_loader->Get("languageid").ToString(), "");
    Use("NorvManufacture", "en");
    EXPECT_EQ(m_loader->Get("RESFILEBASENAME").ToString(), "NorvManufacture");
    EXPECT_EQ(m_loader->Get("LanguageID").ToString(), "en");
    EXPECT_EQ(m_loader->MemberNames(),
              (std::vector<std::string>{"ResFileBaseName", "LanguageID", "LoadString"}));
}

TEST_F(CatalogueLoaderTest, LooksUpPerLanguage) {
    struct Case {
        const char* language;
        const char* key;
        const char* text;
    };
    // Three kinds of case return the key itself: a language with no catalogue file (chs, empty,
    // de), a missing key, and a key with an extra leading blank. The empty key never reaches the
    // header's msgstr. A translation may place its accelerator differently: "确定(&O)" becomes
    // "&OK".
    const Case cases[] = {
        {"en", "默认方案", "Default scheme"},
        {"cht", "默认方案", "預設方案"},
        {"EN", "合计", "Total"}, // language codes in any case
        {"CHT", "合计", "合計"},
        {"en", "BOM编号$", "BOM No.$"}, // header markers are part of key and text
        {"en", "产品入库数量+|", "Product receipt qty+|"},
        {"en", "下达日期：%1 -- %2", "Release date: %1 -- %2"},
        {"en", "确定(&O)", "&OK"},
        {"cht", "过滤条件错误，可能含有非法字符:'，请重新输入！",
         "過濾條件錯誤，可能含有非法字元:'，請重新輸入！"},
        {"chs", "默认方案", "默认方案"}, // the texts' own language has no catalogue
        {"", "默认方案", "默认方案"},
        {"de", "默认方案", "默认方案"},
        {"en", "目录里没有的键", "目录里没有的键"}, // a key the catalogue lacks
        {"en", " 合计", " 合计"},                   // keys are looked up as given
        {"en", "", ""},                             // never the catalogue header
    };
    // The same loader object is reused for every case, with both properties set again before each
    // lookup.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.key);
        Use("NorvManufacture", c.language);
        EXPECT_EQ(Load(c.key), c.text);
    }
}

// Properties can change between lookups on one object, and each LoadString uses the current pair.
// The base name "NorvOtherSet" has no file, so its lookup gives the key back, not the earlier
// result.
TEST_F(CatalogueLoaderTest, SwitchingLanguageOrSetOnTheSameObjectTakesEffect) {
    Use("NorvManufacture", "en");
    EXPECT_EQ(Load("小计"), "Subtotal");
    m_loader->Let("LanguageID", "cht");
    EXPECT_EQ(Load("小计"), "小計");
    m_loader->Let("ResFileBaseName", "NorvOtherSet");
    EXPECT_EQ(Load("小计"), "小计");
    m_loader->Let("ResFileBaseName", "NorvManufacture");
    m_loader->Let("LanguageID", "en");
    EXPECT_EQ(Load("小计"), "Subtotal");
}

// The plain name is looked up first, which proves the folder is readable. After that, each name
// that has a separator, "..", a backslash or a leading dot gives the key back, even though
// sub/Set.en.po exists.
TEST_F(CatalogueLoaderTest, NamesThatAreNotPlainFileNamesFindNoCatalogue) {
    UseFolderWith("Set.en.po", "msgid \"车间\"\nmsgstr \"Workshop\"\n");
    fs::create_directories(m_tempFolder / "sub");
    std::ofstream(m_tempFolder / "sub" / "Set.en.po") << "msgid \"车间\"\nmsgstr \"Sub\"\n";
    Use("Set", "en");
    EXPECT_EQ(Load("车间"), "Workshop");
    for (const auto& [base, language] :
         {std::pair{"sub/Set", "en"}, {"Set", "en/../en"}, {".hidden", "en"}, {"Set", "..\\en"}}) {
        SCOPED_TRACE(std::string(base) + " " + language);
        Use(base, language);
        EXPECT_EQ(Load("车间"), "车间");
    }
}

// A catalogue folder that does not exist raises no error; lookups simply return their keys.
TEST_F(CatalogueLoaderTest, MissingFolderGivesKeysBack) {
    ResLoader::SetCatalogueFolder(fs::temp_directory_path() / "norv-no-such-catalogue-folder");
    Use("NorvManufacture", "en");
    EXPECT_EQ(Load("合计"), "合计");
}

// The parse error is raised on the second lookup as well, not only the first. Its description
// names the file and the line of the unterminated string.
TEST_F(CatalogueLoaderTest, MalformedCatalogueRaisesAtEveryLookup) {
    UseFolderWith("Bad.en.po", "msgid \"车间\"\nmsgstr \"Workshop\n");
    Use("Bad", "en");
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            Load("车间");
            ADD_FAILURE() << "no error";
        } catch (const AutomationError& e) {
            EXPECT_EQ(e.Number(), 321);
            EXPECT_NE(e.Description().find("Bad.en.po line 2"), std::string::npos)
                << e.Description();
        }
    }
}

// Calling LoadString with no argument raises WrongArguments instead of returning a text.
TEST_F(CatalogueLoaderTest, LoadStringWithoutKeyIsAnArgumentError) {
    Use("NorvManufacture", "en");
    try {
        m_loader->Call("LoadString");
        ADD_FAILURE() << "no error";
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.Number(), ErrorNumber::WrongArguments);
    }
}

// /proc/self/exe names the running test binary. With no folder set, catalogues are looked for in
// the "lang" folder next to it.
TEST_F(CatalogueLoaderTest, DefaultFolderIsLangBesideTheProgram) {
    ResLoader::SetCatalogueFolder({});
    const fs::path exe = fs::read_symlink("/proc/self/exe");
    EXPECT_EQ(ResLoader::CatalogueFolder(), exe.parent_path() / "lang");
}

// Sets an environment variable for one scope and restores it afterwards.
class ScopedEnv {
public:
    // Any old value is saved before the variable is changed. A null value unsets the variable.
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) {
            m_old = old;
        }
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    // The saved value is restored, or the variable is unset if it had none. Only the name pointer
    // is kept, so the name must outlive this object.
    ~ScopedEnv() { m_old ? ::setenv(m_name, m_old->c_str(), 1) : ::unsetenv(m_name); }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// Only a language part of exactly "en", in any case, gives en. "zh" with TW, HK or MO, or with a
// Hant/hant script or modifier, gives cht. Everything else, including C, POSIX, the empty string
// and "english", falls back to chs.
TEST(CatalogueLangInfoTest, LanguageOfLocale) {
    const std::pair<const char*, const char*> cases[] = {
        {"en_US.UTF-8", "en"},  {"en", "en"},           {"EN_GB", "en"},
        {"zh_TW.UTF-8", "cht"}, {"zh_HK", "cht"},       {"zh_MO.big5", "cht"},
        {"zh-Hant-TW", "cht"},  {"zh_CN.UTF-8", "chs"}, {"zh_SG", "chs"},
        {"zh", "chs"},          {"C", "chs"},           {"POSIX", "chs"},
        {"C.UTF-8", "chs"},     {"de_DE.UTF-8", "chs"}, {"", "chs"},
        {"zh_CN@hant", "cht"},  {"english", "chs"},
    };
    for (const auto& [locale, code] : cases) {
        EXPECT_EQ(LangInfo::LanguageOfLocale(locale), code) << locale;
    }
}

// The ScopedEnv objects clear all three variables and restore them at the end of the test.
// Precedence runs LC_ALL, then LC_MESSAGES, then LANG. An empty LC_ALL counts as unset, so the
// lookup falls through to LC_MESSAGES and gives cht.
TEST(CatalogueLangInfoTest, CurrentLanguageFollowsLocaleVariablesInPosixOrder) {
    RegisterLanguageClasses();
    ScopedEnv all("LC_ALL", nullptr);
    ScopedEnv messages("LC_MESSAGES", nullptr);
    ScopedEnv lang("LANG", nullptr);
    // A new LangInfo object is created for each read of CurrentLanguage.
    auto current = [] { return CreateObject("NorvLangInfo.LangInfo")->Get("CurrentLanguage"); };
    EXPECT_EQ(current().ToString(), "chs");
    ::setenv("LANG", "en_US.UTF-8", 1);
    EXPECT_EQ(current().ToString(), "en");
    ::setenv("LC_MESSAGES", "zh_TW.UTF-8", 1);
    EXPECT_EQ(current().ToString(), "cht");
    ::setenv("LC_ALL", "zh_CN.UTF-8", 1);
    EXPECT_EQ(current().ToString(), "chs");
    ::setenv("LC_ALL", "", 1); // an empty variable does not count
    EXPECT_EQ(current().ToString(), "cht");
}

} // namespace

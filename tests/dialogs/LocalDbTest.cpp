// The local database file beside the installation: where it is looked for, a read-only file,
// and a file that is no database.
#include "DialogFixture.h"

#include "core/LocalDb.h"
#include "platform/automation/AutomationError.h"
#include "platform/files/PathHelper.h"

#include <filesystem>

using namespace dialogtest;
namespace fs = std::filesystem;

namespace {

class LocalDbTest : public DialogTest {
protected:
    std::string Base() const { return PathHelper::GetBasePath(); }
    std::string MakeDb(const std::string& path) {
        fs::create_directories(fs::path(path).parent_path());
        ExecSql(path, "CREATE TABLE t_ListSetting (FKey int);");
        return path;
    }
    std::string Beside() const { return PathHelper::Join(Base(), "DezIdoroz.sss"); }
    std::string Below() const {
        return PathHelper::Join(PathHelper::Join(Base(), "erpSystem"), "DezIdoroz.sss");
    }
};

} // namespace

TEST_F(LocalDbTest, WhereTheFileIsLookedFor) {
    // No file: an empty string and no message.
    EXPECT_EQ(GetLocalConnectString(), "");
    EXPECT_TRUE(m_prompter->Messages().empty());

    MakeDb(Below());
    EXPECT_NE(GetLocalConnectString().find(Below()), std::string::npos);

    MakeDb(Beside()); // both present: the one in the base folder wins
    const std::string connection = GetLocalConnectString();
    EXPECT_NE(connection.find("Data Source=" + Beside() + ";"), std::string::npos);
    EXPECT_TRUE(m_prompter->Messages().empty());
}

TEST_F(LocalDbTest, AReadOnlyFileIsMadeWritableAndOpens) {
    MakeDb(Beside());
    fs::permissions(Beside(), fs::perms::owner_read, fs::perm_options::replace);
    EXPECT_NE(GetLocalConnectString(), "");
    EXPECT_NE(fs::status(Beside()).permissions() & fs::perms::owner_write, fs::perms::none);
}

TEST_F(LocalDbTest, AFileThatIsNoDatabaseGivesOneMessageAndNothing) {
    fs::create_directories(Base());
    {
        std::ofstream junk(Beside());
        junk << "this is not a database, only text that happens to be long enough to read";
    }
    EXPECT_EQ(GetLocalConnectString(), "");
    ASSERT_EQ(m_prompter->Messages().size(), 1u);
    EXPECT_EQ(m_prompter->Last().prompt,
              "由于你的ODBC有误，系统不能与文件:'" + Beside() + "'建立连接。");
}

TEST_F(LocalDbTest, AGivenPathThatDoesNotExistRaises) {
    EXPECT_THROW(GetLocalConnectString(PathHelper::Join(Base(), "missing.sss")), AutomationError);
}

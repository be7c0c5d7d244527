// Settings and server values with their fallbacks, and the test switch of the filter dialogs.
#include "CoreFakes.h"
#include "RecordsetMaker.h"

#include "core/MRpt.h"
#include "core/modVydLogMsg.h"
#include "platform/files/IniStore.h"
#include "platform/files/PathHelper.h"

#include <fstream>
#include <optional>

namespace {

// The system profile: GetProfile(context, category, key) from a map; Null when absent.
struct FakeSystemProfile {
    std::map<std::string, Variant> values; // "category/key"
    std::vector<std::string> contexts;
    bool fail = false;

    ObjectRef Make() {
        auto obj = std::make_shared<FakeObject>("SystemProfile");
        obj->Method("GetProfile", [this](VariantArgs& args) {
            contexts.push_back(args.at(0).ToString());
            if (fail) {
                RaiseError(-2147467259, "Login failed", "TuvoBase.SystemProfile");
            }
            auto it = values.find(args.at(1).ToString() + "/" + args.at(2).ToString());
            return it == values.end() ? Variant::Null() : it->second;
        });
        return obj;
    }
};

// The middle tier: Getdata answers the recordset a test queues; GetSysDouble a number.
struct FakeMiddleTier {
    std::vector<std::string> sqls;
    std::vector<std::string> contexts;
    Variant answer;        // what Getdata gives
    Variant sysDouble = 1; // what GetSysDouble gives
    std::unique_ptr<AutomationError> failure;

    ObjectRef Make() {
        auto obj = std::make_shared<FakeObject>("data");
        obj->Method("Getdata", [this](VariantArgs& args) {
            contexts.push_back(args.at(0).ToString());
            sqls.push_back(args.at(1).ToString());
            if (failure) {
                throw *failure;
            }
            return answer;
        });
        obj->Method("GetSysDouble", [this](VariantArgs& args) {
            contexts.push_back(args.at(0).ToString());
            if (failure) {
                throw *failure;
            }
            return sysDouble;
        });
        return obj;
    }
};

class SettingsTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        UseFakeLoader();
        host.SetContext("Data={Provider=SQLite;Data Source=demo.db};UserID=16394;Language=CHS");
        m_fakes.Add("TuvoBase.SystemProfile", [this] { return profile.Make(); });
        m_fakes.Add("NorvMShopRpt.data", [this] { return middle.Make(); });
    }
    FakeSystemProfile profile;
    FakeMiddleTier middle;
};

TEST_F(SettingsTest, LongNumberSetting) {
    struct Case {
        std::optional<Variant> value; // nullopt: not set (Null)
        bool fail;
        bool result;
    };
    const Case cases[] = {
        {Variant(int32_t(0)), false, true}, {Variant(int32_t(1)), false, false},
        {std::nullopt, false, false},       {Variant("0"), false, true},
        {Variant("1"), false, false},       {Variant(int16_t(2)), false, false},
        {Variant(int32_t(0)), true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value->DebugString() : "Null");
        profile.values.clear();
        if (c.value) {
            profile.values["IC/UseShortNumber"] = *c.value;
        }
        profile.fail = c.fail;
        EXPECT_EQ(IsLongNumber(), c.result);
    }
    EXPECT_EQ(profile.contexts.back(), GetPropsString());
    ClassRegistry::Instance().Unregister("TuvoBase.SystemProfile");
    EXPECT_TRUE(IsLongNumber());
    EXPECT_TRUE(prompter->Messages().empty());
}

TEST_F(SettingsTest, TaxRateAndPlanCycle) {
    const std::pair<Variant, double> rates[] = {
        {Variant(int32_t(13)), 0.13}, {Variant("17"), 0.17}, {Variant(" 6.5%"), 0.065},
        {Variant(""), 0.0},           {Variant("abc"), 0.0}, {Variant::Null(), 0.17},
    };
    for (const auto& [value, rate] : rates) {
        SCOPED_TRACE(value.DebugString());
        profile.values["GL/TaxRate"] = value;
        EXPECT_DOUBLE_EQ(GetTaxRate(), rate);
    }
    profile.fail = true;
    EXPECT_DOUBLE_EQ(GetTaxRate(), 0.17);
    EXPECT_EQ(GetPlanCycle(), "天");
    profile.fail = false;
    profile.values["IC/PlanCycle"] = Variant("周");
    EXPECT_EQ(GetPlanCycle(), "周");
    EXPECT_TRUE(prompter->Messages().empty());
}

TEST_F(SettingsTest, DoubleUnitModeFallsBackToMinusOne) {
    middle.sysDouble = Variant(int16_t(1));
    EXPECT_EQ(GetDoubleUnitMode(), 1);
    middle.sysDouble = Variant(0.0);
    EXPECT_EQ(GetDoubleUnitMode(), 0);
    middle.failure = std::make_unique<AutomationError>(3709, "connection closed");
    EXPECT_EQ(GetDoubleUnitMode(), -1);
    ClassRegistry::Instance().Unregister("NorvMShopRpt.data");
    EXPECT_EQ(GetDoubleUnitMode(), -1);
    EXPECT_TRUE(prompter->Messages().empty());
}

TEST_F(SettingsTest, ServerDate) {
    const double lateEvening = DateSerial(2026, 3, 31) + TimeSerial(23, 59, 30);
    middle.answer =
        Variant(MakeRecordset({{"Now", FieldType::Date}}, {{Variant::FromDate(lateEvening)}}));
    EXPECT_DOUBLE_EQ(GetServerDate(true), DateSerial(2026, 3, 31));
    EXPECT_DOUBLE_EQ(GetServerDate(false), lateEvening);
    EXPECT_EQ(middle.sqls.back(), " Select GetDate() ");
    EXPECT_EQ(middle.contexts.back(), GetPropsString());
    EXPECT_TRUE(prompter->Messages().empty());

    middle.answer = Variant(MakeRecordset({{"Now", FieldType::Date}}, {}));
    EXPECT_DOUBLE_EQ(GetServerDate(true), TodaySerial());
    EXPECT_TRUE(prompter->Messages().empty());
}

TEST_F(SettingsTest, ServerDateFailureShowsOneMessageAndGivesToday) {
    loader.texts["读取中间层数据出现错误！"] = "middle tier failed";
    middle.failure = std::make_unique<AutomationError>(3709, "connection closed");
    EXPECT_DOUBLE_EQ(GetServerDate(true), TodaySerial());
    ASSERT_EQ(prompter->Messages().size(), 1u);
    EXPECT_EQ(prompter->Last().prompt, "middle tier failed");
    EXPECT_EQ(prompter->Last().Icon(), MsgBoxStyle::Information);

    middle.failure.reset();
    middle.answer = Variant(); // no recordset at all counts as a failure
    EXPECT_DOUBLE_EQ(GetServerDate(true), TodaySerial());
    EXPECT_EQ(prompter->Messages().size(), 2u);
}

TEST_F(SettingsTest, DeviceID) {
    middle.answer = Variant(MakeRecordset({{"FInterId", FieldType::Integer}}, {}));
    EXPECT_EQ(GetDeviceID(), 0);
    EXPECT_EQ(middle.sqls.back(),
              "SELECT FInterId FROM t_submessage WHERE FTypeID = 281 AND FID = 0");
    middle.answer = Variant(MakeRecordset({{"FInterId", FieldType::Integer}}, {{Variant::Null()}}));
    EXPECT_EQ(GetDeviceID(), 0);
    middle.answer =
        Variant(MakeRecordset({{"FInterId", FieldType::Integer}}, {{Variant(int32_t(4711))}}));
    EXPECT_EQ(GetDeviceID(), 4711);
    middle.answer = Variant();
    EXPECT_EQ(GetDeviceID(), 0);

    middle.failure = std::make_unique<AutomationError>(208, "Invalid object name", "tsql");
    try {
        GetDeviceID();
        FAIL() << "expected an error";
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.Number(), 208);
        EXPECT_EQ(e.Description(), "Invalid object name");
        EXPECT_EQ(e.Source(), "GetDeviceID");
    }
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

TEST_F(SettingsTest, DebugSwitchIsReadAndTheSharedIniFileNameRestored) {
    IniStore& ini = IniStore::Instance();
    const std::string dialogIni = (m_dataDir / "NorvShopRpt.ini").string();
    ini.SetFileName(dialogIni);

    EXPECT_EQ(GetDebugPara(), 0); // no switch file
    EXPECT_EQ(ini.FileName(), dialogIni);

    const std::pair<const char*, int32_t> values[] = {
        {"1", 1}, {"0", 0}, {" 2abc", 2}, {"1.5", 2}, {"2.5", 2}, {"", 0}, {"x", 0},
    };
    for (const auto& [text, number] : values) {
        SCOPED_TRACE(text);
        WriteFile(PathHelper::TestSwitchFile(), std::string("[para]\ndebug=") + text + "\n");
        EXPECT_EQ(GetDebugPara(), number);
        EXPECT_EQ(ini.FileName(), dialogIni);
    }

    // A dialog writing its criteria after the read writes into its own file.
    ini.WriteValue("frmFilter401", "BeginDate", "2026-01-01");
    IniStore switchFile;
    switchFile.SetFileName(PathHelper::TestSwitchFile());
    EXPECT_EQ(switchFile.ReadValue("frmFilter401", "BeginDate"), "");
    IniStore own;
    own.SetFileName(dialogIni);
    EXPECT_EQ(own.ReadValue("frmFilter401", "BeginDate"), "2026-01-01");
}

TEST_F(SettingsTest, DebugSwitchErrorStillRestoresTheIniFileName) {
    IniStore& ini = IniStore::Instance();
    const std::string dialogIni = (m_dataDir / "NorvShopRpt.ini").string();
    ini.SetFileName(dialogIni);
    WriteFile(PathHelper::TestSwitchFile(), "[Para]\nDebug=99999999999\n");
    EXPECT_THROW(GetDebugPara(), AutomationError); // overflow of a whole number
    EXPECT_EQ(ini.FileName(), dialogIni);
}

// The MRP runtime's Getdata, recording the statement.
struct FakeRuntime {
    std::vector<std::string> sqls;
    Variant answer;
    bool fail = false;
    ObjectRef Make() {
        auto obj = std::make_shared<FakeObject>("MrpRuntime");
        obj->Method("Getdata", [this](VariantArgs& args) {
            sqls.push_back(args.at(1).ToString());
            if (fail) {
                RaiseError(102, "Incorrect syntax", "tsql");
            }
            return answer;
        });
        return obj;
    }
};

TEST_F(SettingsTest, ItemIDByNumber) {
    FakeRuntime runtime;
    m_fakes.Add("NorvMPlanMrp.MrpRuntime", [&runtime] { return runtime.Make(); });
    loader.texts["调用中间层组件出现错误！"] = "call failed";

    runtime.answer = Variant(MakeRecordset({{"FItemID", FieldType::Integer}}, {}));
    EXPECT_EQ(GetItemIDByNumber(4, "O'Ring"), -10);
    EXPECT_NE(runtime.sqls.back().find("FNumber = 'O''Ring'"), std::string::npos);
    EXPECT_NE(runtime.sqls.back().find("FItemClassID = 4"), std::string::npos);

    runtime.answer =
        Variant(MakeRecordset({{"FItemID", FieldType::Integer}}, {{Variant(int32_t(1207))}}));
    EXPECT_EQ(GetItemIDByNumber(4, "01.02.003"), 1207);
    EXPECT_TRUE(prompter->Messages().empty());

    runtime.answer = Variant();
    EXPECT_EQ(GetItemIDByNumber(4, "x"), -100);
    runtime.fail = true;
    EXPECT_EQ(GetItemIDByNumber(4, "x"), -100);
    ASSERT_EQ(prompter->Messages().size(), 2u);
    EXPECT_EQ(prompter->Last().prompt, "call failed");
}

TEST_F(SettingsTest, ItemInfo) {
    middle.answer = Variant(MakeRecordset({{"FItemID", FieldType::Integer}}, {}));
    EXPECT_EQ(GetItemInfo(7), nullptr);
    EXPECT_TRUE(prompter->Messages().empty());
    EXPECT_NE(middle.sqls.back().find("t1.FItemID = 7"), std::string::npos);

    auto row = MakeRecordset({{"FItemID", FieldType::Integer}}, {{Variant(int32_t(7))}});
    middle.answer = Variant(row);
    EXPECT_EQ(GetItemInfo(7), row);

    middle.answer = Variant();
    EXPECT_EQ(GetItemInfo(7), nullptr);
    EXPECT_EQ(prompter->Messages().size(), 1u);
}

} // namespace

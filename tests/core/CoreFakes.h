#pragma once
// Small fakes of the suite components the core reaches by ProgID, registered for one test.
#include "core/MMTS.h"
#include "core/modVydLogMsg.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/automation/DispatchObject.h"
#include "platform/suite/CoreSupportClasses.h"
#include "platform/ui/ScriptedPrompter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

// An automation object whose members a test defines with lambdas.
class FakeObject : public DispatchObject {
public:
    explicit FakeObject(std::string className = "FakeObject")
        : m_sClassName(std::move(className)) {}
    std::string ClassName() const override { return m_sClassName; }

    FakeObject& Method(const std::string& name, MethodFn fn) {
        DefineMethod(name, std::move(fn));
        return *this;
    }
    FakeObject& Property(const std::string& name, GetterFn get, LetterFn let = {}) {
        DefineProperty(name, std::move(get), std::move(let));
        return *this;
    }

private:
    std::string m_sClassName;
};

// Registers factories for the life of the object and removes them afterwards.
class FakeRegistrations {
public:
    ~FakeRegistrations() {
        for (const auto& progId : m_progIds) {
            ClassRegistry::Instance().Unregister(progId);
        }
    }
    void Add(const std::string& progId, ClassRegistry::Factory factory) {
        ClassRegistry::Instance().Register(progId, std::move(factory));
        m_progIds.push_back(progId);
    }
    // Removes a ProgID registered elsewhere at the end of the test.
    void Track(const std::string& progId) { m_progIds.push_back(progId); }
    // The same object for every creation.
    void AddShared(const std::string& progId, ObjectRef object) {
        Add(progId, [object] { return object; });
    }

private:
    std::vector<std::string> m_progIds;
};

// The host's shared properties: answers GetProperty(process id, name) from a map; Null for a
// name it does not hold. A set error makes every call raise it.
struct FakeHost {
    std::map<std::string, Variant> props;
    std::unique_ptr<AutomationError> failure;
    int calls = 0;

    ObjectRef MakeShareProps() {
        auto obj = std::make_shared<FakeObject>("ShareProps");
        obj->Method("GetProperty", [this](VariantArgs& args) {
            ++calls;
            if (failure) {
                throw *failure;
            }
            auto it = props.find(args.at(1).ToString());
            return it == props.end() ? Variant::Null() : it->second;
        });
        return obj;
    }
    void SetContext(const std::string& context) { props["PropsString"] = Variant(context); }
};

// A resource loader that answers "<key>@<language>" and records what it was asked; it can
// be told to fail.
struct FakeLoader {
    std::string resFileBaseName;
    std::string languageID;
    std::vector<std::string> asked;
    std::map<std::string, std::string> texts; // key -> text; others become key@language
    bool fail = false;

    ObjectRef Make() {
        auto obj = std::make_shared<FakeObject>("Loader");
        obj->Property(
            "ResFileBaseName", [this] { return Variant(resFileBaseName); },
            [this](const Variant& v) { resFileBaseName = v.ToString(); });
        obj->Property(
            "LanguageID", [this] { return Variant(languageID); },
            [this](const Variant& v) { languageID = v.ToString(); });
        obj->Method("LoadString", [this](VariantArgs& args) {
            const std::string key = args.at(0).ToString();
            asked.push_back(key);
            if (fail) {
                RaiseError(-2147024894, "resource set not found", "NorvResLoader.Loader");
            }
            auto it = texts.find(key);
            return Variant(it != texts.end() ? it->second : key + "@" + languageID);
        });
        return obj;
    }
};

// Common set-up of the core tests: a fresh data folder, the host's shared properties, a
// scripted prompter and no cached text services or logger.
class CoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dataDir = std::filesystem::temp_directory_path() /
                    ("norv-core-" + std::to_string(::getpid()) + "-" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_dataDir);
        std::filesystem::create_directories(m_dataDir);
        ::setenv("NORV_DATA_DIR", m_dataDir.c_str(), 1);
        ResetTextServices();
        ResetLogState();
        m_fakes.Add("Quenta.ShareProps", [this] { return host.MakeShareProps(); });
    }
    void TearDown() override {
        ResetTextServices();
        ResetLogState();
        std::error_code ec;
        std::filesystem::remove_all(m_dataDir, ec);
    }

    // Registers the core's own stand-ins (font loader, help viewer) for this test.
    void UseCoreSupportClasses() {
        RegisterCoreSupportClasses();
        m_fakes.Track("Oplin.OplinLoader");
        m_fakes.Track("NorvCHMResTool.ClsCHMHelp");
    }
    // Registers the fake resource loader (one object for the process, as the core keeps it).
    void UseFakeLoader() { m_fakes.AddShared("NorvResLoader.Loader", loader.Make()); }

    FakeHost host;
    FakeLoader loader;
    FakeRegistrations m_fakes;
    ScopedScriptedPrompter prompter;
    std::filesystem::path m_dataDir;
};

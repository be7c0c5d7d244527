#pragma once
// A test fixture for the report frame on its stand-ins: for every test the stand-in classes,
// a fresh log of middle-tier calls, no stored schemes and no test switch, a scripted prompter
// and progress windows that only log what they are asked.
#include "platform/files/PathHelper.h"
#include "platform/ui/ScriptedPrompter.h"
#include "tests/frame/FrameStandIns.h"
#include "tests/frame/TestReport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

class FrameFixture : public ::testing::Test {
protected:
    void SetUp() override {
        frametest::RegisterFrameStandIns();
        frametest::MiddleTierCalls() = std::make_shared<frametest::MiddleTierLog>();
        frametest::Profiles() = frametest::ProfileStore{};
        std::remove(PathHelper::TestSwitchFile().c_str());
    }

    ScopedScriptedPrompter prompter;
    frametest::ScopedFakeWindows windows;
};

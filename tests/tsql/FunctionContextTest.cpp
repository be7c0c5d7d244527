// The texts a function context keeps stay where they are while more are kept, until Clear.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/tsql/FunctionContext.h"

namespace {

TEST(FunctionContext, KeptTextsSurviveLaterKeepsUntilClear) {
    tsql::FunctionContext ctx(nullptr);
    // Short and long texts, made and copied, enough to fill many chunks.
    std::vector<std::string> made;
    std::vector<std::string_view> kept;
    for (int i = 0; i < 3000; ++i) {
        std::string text =
            std::to_string(i) + std::string(static_cast<size_t>(i % 700), 'a' + i % 26);
        made.push_back(text);
        kept.push_back(i % 2 ? ctx.Keep(std::move(text)) : ctx.KeepCopy(text));
    }
    kept.push_back(ctx.Keep(""));
    made.push_back("");
    for (size_t i = 0; i < made.size(); ++i) {
        ASSERT_EQ(kept[i], made[i]) << i;
    }
    EXPECT_NE(kept.back().data(), nullptr); // an empty text is still a text

    // After Clear the storage is reused, and the new texts hold as well.
    ctx.Clear();
    std::string_view first = ctx.KeepCopy("first");
    std::string_view second = ctx.Keep(std::string(5000, 'z'));
    std::string_view third = ctx.KeepCopy("third");
    EXPECT_EQ(first, "first");
    EXPECT_EQ(second, std::string(5000, 'z'));
    EXPECT_EQ(third, "third");
}

} // namespace

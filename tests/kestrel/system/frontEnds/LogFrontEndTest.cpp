#include "kestrel/system/frontEnds/LogFrontEnd.hpp"

#include "kestrel/KrMake.hpp"
#include "kestrel/KrStatics.hpp"
#include "kestrel/system/debug/LogStyle.hpp"

#include <gtest/gtest.h>

namespace {

using kestrel::LogFrontEnd;

class RecordingLog : public LogFrontEnd {
public:
    std::vector<kit::Value> entries;
    std::shared_ptr<kestrel::LogStyle> style;
    void advanced(const kit::Value& Data, const std::shared_ptr<kestrel::LogStyle>& Style, bool) override {
        entries = Data.asList();
        style = Style;
    }
};

class LogFrontEndTest : public ::testing::Test {
protected:
    void SetUp() override { kestrel::KrStatics::reset(); }
    void TearDown() override { kestrel::KrStatics::reset(); }
};

TEST_F(LogFrontEndTest, RedirectedTracesReachTheLogWithTheirCustomParamsAndCanBeRestored) {
    auto log = kestrel::make<RecordingLog>();
    const auto standard = LogFrontEnd::trace;
    EXPECT_TRUE(log->set_redirectTraces(true));
    EXPECT_TRUE(log->redirectTraces);

    kit::Value info = kit::Value::newRecord();
    info.set("fileName", "Main.hx");
    info.set("lineNumber", 12);
    kit::Value params = kit::Value::newList();
    params.asList().push_back(7);
    params.asList().push_back("x");
    info.set("customParams", params);
    LogFrontEnd::trace("hello", info);
    ASSERT_EQ(log->entries.size(), 3u);
    EXPECT_EQ(log->entries[0], kit::Value("hello"));
    EXPECT_EQ(log->entries[1], kit::Value(7));
    EXPECT_EQ(log->entries[2], kit::Value("x"));
    EXPECT_EQ(log->style, kestrel::LogStyle::NORMAL);

    log->entries.clear();
    EXPECT_FALSE(log->set_redirectTraces(false));
    testing::internal::CaptureStdout();
    LogFrontEnd::trace("plain", info);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Main.hx:12: plain\n");
    EXPECT_TRUE(log->entries.empty());
    EXPECT_EQ(LogFrontEnd::trace.target_type(), standard.target_type());
}

TEST_F(LogFrontEndTest, ResettingStaticsRestoresTheStandardTrace) {
    auto log = kestrel::make<RecordingLog>();
    log->set_redirectTraces(true);
    kestrel::KrStatics::reset();
    log.reset();
    testing::internal::CaptureStdout();
    LogFrontEnd::trace("after", kit::Value());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "after\n");
}

} // namespace

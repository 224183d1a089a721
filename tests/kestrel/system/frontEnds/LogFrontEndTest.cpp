/*
 * Tests trace redirection in LogFrontEnd. While redirectTraces is set, the static
 * LogFrontEnd::trace function passes the message and its customParams to the log's advanced method
 * with NORMAL style. Clearing the flag restores the previous trace, which prints to stdout with an
 * optional "file:line: " prefix. KrStatics::reset runs around each test, and restoring statics
 * also puts back the standard trace. The tests also check lifetimes: the trace function holds the
 * redirecting log until redirection ends, and a log not made by kestrel::make refuses to redirect.
 */
#include "kestrel/system/frontEnds/LogFrontEnd.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrStatics.hpp"
#include "kestrel/system/debug/LogStyle.hpp"
#include "kit/Error.hpp"

#include <gtest/gtest.h>

namespace {

using kestrel::LogFrontEnd;

// Stores the last traced entries and style instead of printing.
class RecordingLog : public LogFrontEnd {
public:
    std::vector<kit::Value> entries;
    std::shared_ptr<kestrel::LogStyle> style;
    void advanced(const kit::Value& Data, const std::shared_ptr<kestrel::LogStyle>& Style, bool) override {
        // Data arrives as a list: the message first, then each custom param.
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
    // Kept so the restored trace's target type can be compared with it afterwards.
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
    // "hello" plus the custom params 7 and "x" give three entries.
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
    // With redirection off, fileName and lineNumber from info form the "Main.hx:12: " prefix.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Main.hx:12: plain\n");
    EXPECT_TRUE(log->entries.empty());
    // Matching target types show that the original callable is back, not a wrapper around it.
    EXPECT_EQ(LogFrontEnd::trace.target_type(), standard.target_type());
}

TEST_F(LogFrontEndTest, ResettingStaticsRestoresTheStandardTrace) {
    auto log = kestrel::make<RecordingLog>();
    log->set_redirectTraces(true);
    // Statics are reset while the log is still redirecting.
    kestrel::KrStatics::reset();
    log.reset();
    testing::internal::CaptureStdout();
    LogFrontEnd::trace("after", kit::Value());
    // With an empty info value, only the message and a newline are printed.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "after\n");
}

TEST_F(LogFrontEndTest, ARedirectingLogGivenUpAsKrGLogKeepsTakingTracesUntilItStops) {
    auto first = kestrel::make<RecordingLog>();
    kestrel::KrG::log = first;
    first->set_redirectTraces(true);
    std::weak_ptr<RecordingLog> held = first;
    first.reset();
    // Reassigning KrG::log leaves the trace function as the only holder of the first log.
    kestrel::KrG::log = kestrel::make<LogFrontEnd>();

    LogFrontEnd::trace("after", kit::Value());
    std::shared_ptr<RecordingLog> redirecting = held.lock();
    ASSERT_TRUE(redirecting) << "the trace function holds the log it routes to";
    ASSERT_EQ(redirecting->entries.size(), 1u);
    EXPECT_EQ(redirecting->entries[0], kit::Value("after"));

    // Ending the redirection gives the trace output back to the function it replaced.
    redirecting->set_redirectTraces(false);
    testing::internal::CaptureStdout();
    LogFrontEnd::trace("plain", kit::Value());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "plain\n");
}

TEST_F(LogFrontEndTest, ALogThatEndsItsRedirectionWhileItTakesATraceStaysAlive) {
    class StoppingLog : public LogFrontEnd {
    public:
        int traces = 0;
        void advanced(const kit::Value&, const std::shared_ptr<kestrel::LogStyle>&, bool) override {
            // Ends redirection from inside the trace call, which releases the trace function that
            // was holding this log.
            set_redirectTraces(false);
            // Read after the trace function that called in here is gone.
            ++traces;
        }
    };
    auto log = kestrel::make<StoppingLog>();
    log->set_redirectTraces(true);
    std::weak_ptr<StoppingLog> held = log;
    log.reset();
    // Only the trace function keeps the log alive at this point.
    ASSERT_FALSE(held.expired());
    LogFrontEnd::trace("once", kit::Value());
    EXPECT_TRUE(held.expired()) << "the log goes with the trace function once the trace is done";
}

TEST_F(LogFrontEndTest, ALogNotMadeByTheFactoryRefusesToRedirect) {
    // Built on the stack rather than through kestrel::make.
    LogFrontEnd log;
    EXPECT_THROW(log.set_redirectTraces(true), kit::Error);
    // The failed setter leaves the flag unset.
    EXPECT_FALSE(log.redirectTraces);
}

} // namespace

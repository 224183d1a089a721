/*
 * Tests KrSave, a named save slot on top of kit::SharedObject. bind loads the stored record into
 * data, flush writes it, close flushes and then unbinds, and erase deletes the stored file. Each
 * test points the SharedObject root at its own temporary folder. A stored value is read back by
 * binding a fresh KrSave to the same name, as the next run of the program would. Callbacks must
 * run exactly once, before flush or close returns, with the result of the write.
 */
#include "kestrel/util/KrSave.hpp"

#include "kestrel/KrMake.hpp"
#include "kit/SharedObject.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

using kestrel::KrSave;

namespace {

namespace fs = std::filesystem;

class KrSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device seed;
        // A random number in the folder name keeps this test's files apart from other runs and
        // from folders left behind.
        _root = fs::temp_directory_path() / ("krsave-test-" + std::to_string(seed()));
        fs::create_directories(_root);
        kit::SharedObject::setRootDirectory(_root.string());
    }
    void TearDown() override {
        // The root is cleared before the folder is deleted, so nothing goes on writing into a
        // removed path.
        kit::SharedObject::setRootDirectory("");
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        std::error_code ignored;
        fs::remove_all(_root, ignored);
    }

    // The path is built with the same file-name mapping SharedObject uses, so the tests look at
    // the real stored file.
    fs::path fileOf(const std::string& name) const { return _root / kit::SharedObject::fileNameFor(name); }

    // EXPECT is used rather than ASSERT, because ASSERT can only be used in functions returning
    // void.
    static std::shared_ptr<KrSave> bound(const std::string& name) {
        auto save = kestrel::make<KrSave>();
        EXPECT_TRUE(save->bind(name));
        return save;
    }

    fs::path _root;
};

TEST_F(KrSaveTest, NewSlotIsUnboundAndRefusesEverything) {
    auto save = kestrel::make<KrSave>();
    EXPECT_FALSE(save->checkBinding());
    EXPECT_TRUE(save->data.isNone());
    EXPECT_FALSE(save->name.has_value());

    int calls = 0;
    // On an unbound slot, flush, erase and close all return false and never call their callbacks.
    EXPECT_FALSE(save->flush(0, [&calls](bool) { ++calls; }));
    EXPECT_FALSE(save->erase());
    EXPECT_FALSE(save->close(0, [&calls](bool) { ++calls; }));
    EXPECT_EQ(calls, 0);
    // A close on an unbound slot stays requested until the next bind.
    EXPECT_TRUE(save->closeRequested());
    // bind clears the pending close request left by the close on the unbound slot.
    EXPECT_TRUE(save->bind("kestrel"));
    EXPECT_FALSE(save->closeRequested());
}

TEST_F(KrSaveTest, FlushedValuesComeBackInTheNextRun) {
    {
        auto save = bound("kestrel");
        EXPECT_EQ(save->name, "kestrel");
        save->data.set("volume", 0.3);
        save->data.set("mute", true);
        save->data.set("title", "Quelvar");
        kit::Value windows = kit::Value::newList();
        windows.asList() = {true, false, true};
        save->data.set("windowSettings", windows);
        EXPECT_TRUE(save->flush());
    }
    auto again = bound("kestrel");
    EXPECT_EQ(again->data.get("volume"), kit::Value(0.3));
    EXPECT_EQ(again->data.get("mute"), kit::Value(true));
    EXPECT_EQ(again->data.get("title"), kit::Value("Quelvar"));
    ASSERT_TRUE(again->data.get("windowSettings").isList());
    const auto& windows = again->data.get("windowSettings").asList();
    ASSERT_EQ(windows.size(), 3u);
    EXPECT_EQ(windows[1], kit::Value(false));
    // A key that was never set reads as none.
    EXPECT_TRUE(again->data.get("missing").isNone());
}

TEST_F(KrSaveTest, FlushCallsTheCallbackOnceBeforeReturning) {
    auto save = bound("kestrel");
    std::vector<bool> results;
    bool returned = save->flush(0, [&results](bool ok) { results.push_back(ok); });
    EXPECT_TRUE(returned);
    // The callback ran once, with true, before flush returned, and the slot is still bound
    // afterwards.
    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_TRUE(save->checkBinding());

    // A later flush without a callback does not call the earlier one.
    EXPECT_TRUE(save->flush());
    // The callback from the earlier flush is not kept.
    EXPECT_EQ(results.size(), 1u);
}

TEST_F(KrSaveTest, CloseFlushesCallsBackAndUnbinds) {
    auto save = bound("kestrel");
    save->data.set("volume", 0.7);
    int calls = 0;
    // close flushes first, so the callback sees the result of that write; only then is the slot
    // unbound and its data and name cleared.
    EXPECT_TRUE(save->close(0, [&calls](bool ok) {
        EXPECT_TRUE(ok);
        ++calls;
    }));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(save->checkBinding());
    EXPECT_TRUE(save->data.isNone());
    EXPECT_FALSE(save->name.has_value());
    EXPECT_FALSE(save->closeRequested());

    // The value set before close was written to disk.
    EXPECT_EQ(bound("kestrel")->data.get("volume"), kit::Value(0.7));
}

TEST_F(KrSaveTest, EraseDeletesTheStoredCopyButKeepsTheValuesInMemory) {
    auto save = bound("kestrel");
    save->data.set("volume", 0.3);
    ASSERT_TRUE(save->flush());
    ASSERT_TRUE(fs::exists(fileOf("kestrel")));

    EXPECT_TRUE(save->erase());
    EXPECT_FALSE(fs::exists(fileOf("kestrel")));
    EXPECT_EQ(save->data.get("volume"), kit::Value(0.3));
    // A fresh bind finds no stored file and sees no value, while the old slot still holds its own
    // copy in memory.
    EXPECT_TRUE(bound("kestrel")->data.get("volume").isNone());

    // A later flush stores them again.
    EXPECT_TRUE(save->flush());
    EXPECT_EQ(bound("kestrel")->data.get("volume"), kit::Value(0.3));
}

TEST_F(KrSaveTest, BindingAgainDropsTheOldBindingWithoutWriting) {
    auto save = bound("first");
    save->data.set("value", 1);
    // Binding to "second" drops the values of "first" without writing them, so no file for "first"
    // ever appears.
    EXPECT_TRUE(save->bind("second"));
    EXPECT_EQ(save->name, "second");
    EXPECT_TRUE(save->data.get("value").isNone());
    save->data.set("value", 2);
    EXPECT_TRUE(save->flush());

    EXPECT_FALSE(fs::exists(fileOf("first")));
    EXPECT_EQ(bound("second")->data.get("value"), kit::Value(2));
}

TEST_F(KrSaveTest, AFailedFlushReportsErrorAndKeepsEverything) {
    auto save = bound("kestrel");
    save->data.set("volume", 0.4);
    ASSERT_TRUE(save->flush());

    // Functions cannot be stored: the platform refuses the whole record.
    save->data.set("volume", 0.9);
    save->data.set("handler", kit::Value([](const std::vector<kit::Value>&) { return kit::Value(); }));
    std::vector<bool> results;
    // A function value makes the whole flush fail. The callback gets false and the slot stays
    // bound, with 0.9 still in memory.
    EXPECT_FALSE(save->flush(0, [&results](bool ok) { results.push_back(ok); }));
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_TRUE(save->checkBinding());
    EXPECT_EQ(save->data.get("volume"), kit::Value(0.9));
    // The copy on disk is the last good one, not a half-written file.
    EXPECT_EQ(bound("kestrel")->data.get("volume"), kit::Value(0.4));

    save->data.remove("handler");
    EXPECT_TRUE(save->flush());
    EXPECT_EQ(bound("kestrel")->data.get("volume"), kit::Value(0.9));
}

TEST_F(KrSaveTest, AFolderThatCannotBeWrittenFailsTheFlushAndACloseStillUnbinds) {
    // A plain file where the save folder should be.
    fs::path blocker = _root / "blocker";
    // A plain file at this path means the folder "blocker/saves" cannot be created.
    std::ofstream(blocker) << "not a folder";
    kit::SharedObject::setRootDirectory((blocker / "saves").string());
    // bind still succeeds; the failure shows up only when flush tries to write.
    auto elsewhere = bound("kestrel");
    elsewhere->data.set("volume", 0.5);
    EXPECT_FALSE(elsewhere->flush());
    EXPECT_EQ(elsewhere->data.get("volume"), kit::Value(0.5));

    std::vector<bool> results;
    // close reports the failed write but still unbinds.
    EXPECT_FALSE(elsewhere->close(0, [&results](bool ok) { results.push_back(ok); }));
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_FALSE(elsewhere->checkBinding());
}

TEST_F(KrSaveTest, ADamagedFileBindsWithNoValuesAndIsReplacedByTheNextFlush) {
    // The four contents are a cut-off record, bytes that are not text, a list instead of a record,
    // and an empty file. The length argument keeps the leading zero byte in the second string.
    for (const std::string& damage : {std::string("{\"volume\": 0.3,"), std::string("\x00\xff garbage", 10),
                                      std::string("[1, 2, 3]"), std::string()}) {
        std::ofstream(fileOf("kestrel"), std::ios::binary) << damage;
        auto save = kestrel::make<KrSave>();
        ASSERT_TRUE(save->bind("kestrel"));
        // Each damaged file binds as an empty record rather than failing.
        ASSERT_TRUE(save->data.isRecord());
        EXPECT_TRUE(save->data.asRecord().empty());

        save->data.set("volume", 0.6);
        EXPECT_TRUE(save->flush());
        EXPECT_EQ(bound("kestrel")->data.get("volume"), kit::Value(0.6));
    }
}

TEST_F(KrSaveTest, ACallbackMayFlushAgain) {
    auto save = bound("kestrel");
    int inner = 0;
    int outer = 0;
    // The outer callback starts a second flush from inside itself. The check outer == 1 lets this
    // happen only on the first call, so each callback runs once.
    EXPECT_TRUE(save->flush(0, [&](bool) {
        ++outer;
        if (outer == 1) {
            save->flush(0, [&inner](bool) { ++inner; });
        }
    }));
    EXPECT_EQ(outer, 1);
    EXPECT_EQ(inner, 1);
}

} // namespace

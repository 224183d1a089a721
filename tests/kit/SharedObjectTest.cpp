#include "kit/SharedObject.hpp"

#include "kit/Error.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using kit::SharedObject;
using kit::Value;

class SharedObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("kit-shared-object-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        SharedObject::setRootDirectory((root / "saves").string());
    }
    void TearDown() override {
        SharedObject::setRootDirectory("");
        fs::remove_all(root);
    }

    void writeFile(const std::string& path, const std::string& bytes) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    std::string readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::set<std::string> filesIn(const fs::path& folder) {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.insert(entry.path().string());
        return names;
    }

    fs::path root;
};

TEST_F(SharedObjectTest, NewSlotHasAnEmptyRecordAndNoFile) {
    auto slot = SharedObject::getLocal("kestrel");
    ASSERT_TRUE(slot->data.isRecord());
    EXPECT_TRUE(slot->data.asRecord().empty());
    EXPECT_FALSE(fs::exists(slot->path()));
}

// Without a root set by a test, saves go in the folder the application names, inside the user's
// data folder; a name never reaches outside it, and an application that named none gets an error
// rather than a folder the kit made up.
TEST_F(SharedObjectTest, SavesGoInTheFolderTheApplicationNames) {
    const char* oldData = std::getenv("XDG_DATA_HOME");
    const std::string keptData = oldData != nullptr ? oldData : "";
    const fs::path data = root / "data";
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    SharedObject::setRootDirectory("");

    SharedObject::setFolderName("");
    EXPECT_THROW(SharedObject::getLocal("kestrel"), kit::Error);
    SharedObject::setFolderName("my-game");
    EXPECT_EQ(SharedObject::getLocal("kestrel")->path(), (data / "my-game" / "kestrel.json").string());
    SharedObject::setFolderName("../outside");
    EXPECT_EQ(fs::path(SharedObject::rootDirectory()).parent_path(), data);

    SharedObject::setFolderName("");
    if (oldData != nullptr) {
        ::setenv("XDG_DATA_HOME", keptData.c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }
}

TEST_F(SharedObjectTest, RoundTripKeepsEveryValueExactly) {
    const double doubles[] = {0.1, 1e-300, 5e-324, -0.0, 3.0, 1.7976931348623157e308, 2.5e15};
    {
        auto slot = SharedObject::getLocal("kestrel");
        slot->data.set("volume", 0.3);
        slot->data.set("mute", true);
        slot->data.set("count", 7);
        slot->data.set("minInt", std::numeric_limits<std::int32_t>::min());
        slot->data.set("nothing", Value());
        slot->data.set("text", std::string("a\"b\\c\n\xc3\xa9"));
        slot->data.set("$kit", "user key that looks like the tag");
        slot->data.set("nan", std::nan(""));
        slot->data.set("inf", -HUGE_VAL);
        Value list = Value::newList();
        for (double d : doubles)
            list.asList().push_back(d);
        Value inner = Value::newRecord();
        inner.set("flags", Value::newList());
        inner.get("flags").asList().push_back(false);
        inner.get("flags").asList().push_back(true);
        list.asList().push_back(inner);
        slot->data.set("list", list);
        EXPECT_EQ(slot->flush(), SharedObject::FlushStatus::FLUSHED);
    }
    auto slot = SharedObject::getLocal("kestrel");
    const Value& data = slot->data;
    EXPECT_TRUE(data.get("volume").isDouble());
    EXPECT_EQ(data.get("volume").asNumber(), 0.3);
    EXPECT_EQ(data.get("mute"), Value(true));
    ASSERT_TRUE(data.get("count").isInt()) << "ints stay ints";
    EXPECT_EQ(data.get("count").asInt(), 7);
    EXPECT_EQ(data.get("minInt").asInt(), std::numeric_limits<std::int32_t>::min());
    EXPECT_TRUE(data.has("nothing"));
    EXPECT_TRUE(data.get("nothing").isNone());
    EXPECT_EQ(data.get("text").asString(), "a\"b\\c\n\xc3\xa9");
    EXPECT_EQ(data.get("$kit").asString(), "user key that looks like the tag");
    EXPECT_TRUE(std::isnan(data.get("nan").asNumber()));
    EXPECT_EQ(data.get("inf").asNumber(), -HUGE_VAL);

    const auto& list = data.get("list").asList();
    ASSERT_EQ(list.size(), std::size(doubles) + 1);
    for (std::size_t i = 0; i < std::size(doubles); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(list[i].isDouble()) << "doubles stay doubles, also whole ones";
        double got = list[i].asNumber();
        EXPECT_EQ(std::memcmp(&got, &doubles[i], sizeof got), 0) << got << " vs " << doubles[i];
    }
    const auto& flags = list.back().get("flags").asList();
    ASSERT_EQ(flags.size(), 2u);
    EXPECT_EQ(flags[0], Value(false));
    EXPECT_EQ(flags[1], Value(true));
}

TEST_F(SharedObjectTest, ClearDeletesTheFileButKeepsTheData) {
    auto slot = SharedObject::getLocal("kestrel");
    slot->data.set("volume", 0.5);
    slot->flush();
    ASSERT_TRUE(fs::exists(slot->path()));
    slot->clear();
    EXPECT_FALSE(fs::exists(slot->path()));
    EXPECT_EQ(slot->data.get("volume").asNumber(), 0.5);
    EXPECT_TRUE(SharedObject::getLocal("kestrel")->data.asRecord().empty());
    slot->flush();
    EXPECT_EQ(SharedObject::getLocal("kestrel")->data.get("volume").asNumber(), 0.5);
}

TEST_F(SharedObjectTest, CorruptFileReadsAsEmptyWithAWarningAndIsKept) {
    const std::pair<const char*, std::string> cases[] = {
        {"truncated", "{\"volume\": 0.3, \"mute\": tr"},
        {"top-level list", "[1, 2, 3]"},
        {"top-level number", "42"},
        {"malformed tag", "{\"a\": {\"$kit\": 5}}"},
        {"binary garbage", std::string("\x00\xff\xfe\x89PNG\r\n\x1a\n", 12)},
        {"empty", ""},
    };
    for (const auto& [label, bytes] : cases) {
        SCOPED_TRACE(label);
        const std::string path = (root / "saves" / SharedObject::fileNameFor("kestrel")).string();
        writeFile(path, bytes);
        ::testing::internal::CaptureStderr();
        auto slot = SharedObject::getLocal("kestrel");
        std::string warning = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(slot->data.isRecord());
        EXPECT_TRUE(slot->data.asRecord().empty());
        EXPECT_NE(warning.find(path), std::string::npos) << warning;
        EXPECT_EQ(readFile(path), bytes) << "the corrupt file is kept until a flush";

        ::testing::internal::CaptureStderr();
        slot->data.set("volume", 0.7);
        slot->flush();
        warning = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(SharedObject::getLocal("kestrel")->data.get("volume").asNumber(), 0.7);
        // Nothing is lost: the unreadable file is kept next to the slot, named in the warning.
        const std::size_t kept = warning.find(path + ".unreadable");
        ASSERT_NE(kept, std::string::npos) << warning;
        const std::string aside = warning.substr(kept, warning.find('\n', kept) - kept);
        EXPECT_EQ(readFile(aside), bytes);
    }
}

// A value written by a newer version loses only that value; the file is still kept aside before
// the next flush replaces it.
TEST_F(SharedObjectTest, AnUnknownValueLosesOnlyThatValue) {
    const std::string path = (root / "saves" / SharedObject::fileNameFor("kestrel")).string();
    const std::string bytes =
        R"({"volume": 0.3, "future": {"$kit": "quaternion:1,2,3,4"}, "list": [1, {"$kit": "x"}, 3]})";
    writeFile(path, bytes);
    ::testing::internal::CaptureStderr();
    auto slot = SharedObject::getLocal("kestrel");
    const std::string warning = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(warning.find("\"future\""), std::string::npos) << warning;
    EXPECT_EQ(slot->data.get("volume").asNumber(), 0.3);
    EXPECT_TRUE(slot->data.get("future").isNone());
    const Value list = slot->data.get("list");
    ASSERT_TRUE(list.isList());
    ASSERT_EQ(list.asList().size(), 3u);
    EXPECT_TRUE(list.asList()[1].isNone()) << "the others keep their places";
    EXPECT_EQ(list.asList()[2].asNumber(), 3);

    ::testing::internal::CaptureStderr();
    slot->flush();
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(readFile(path + ".unreadable"), bytes);
}

// A save nested far too deep is refused while it is parsed, not after building all of it.
TEST_F(SharedObjectTest, DeepNestingIsRefusedWhileParsing) {
    const std::string path = (root / "saves" / SharedObject::fileNameFor("kestrel")).string();
    writeFile(path, "{\"a\": " + std::string(4 << 20, '['));
    ::testing::internal::CaptureStderr();
    auto slot = SharedObject::getLocal("kestrel");
    const std::string warning = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(warning.find("nested too deeply"), std::string::npos) << warning;
    EXPECT_TRUE(slot->data.asRecord().empty());
}

// Temporary files of flushes killed midway go when the slot is next opened, whatever pid their
// names carry (a pid means nothing in another pid namespace); names the kit never writes stay.
TEST_F(SharedObjectTest, OpeningRemovesStaleTemporaryFiles) {
    const std::string path = (root / "saves" / SharedObject::fileNameFor("kestrel")).string();
    const std::pair<std::string, bool> cases[] = {
        {".tmp" + std::to_string(::getpid()), false},
        {".tmp" + std::to_string(::getppid()), false},
        {".tmp" + std::to_string(::getppid()) + "-1", false},
        {".tmp999999999", false},
        {".tmp999999999-2", false},
        {".tmpnotapid", true},
        {".tmp999999999-", true},
        {".tmp-1", true},
    };
    for (const auto& [suffix, stays] : cases)
        writeFile(path + suffix, "{\"half\": ");
    SharedObject::getLocal("kestrel");
    for (const auto& [suffix, stays] : cases)
        EXPECT_EQ(fs::exists(path + suffix), stays) << suffix;
}

// A flush of this test held between writing its temporary file and replacing the slot, until the
// test lets it go.
class HeldFlush {
public:
    // Runs inside the flush: shows the temporary file and waits to be let go.
    void hold(const std::string& temporary) {
        std::unique_lock<std::mutex> lock(_mutex);
        _temporary = temporary;
        _held = true;
        _changed.notify_all();
        _changed.wait(lock, [&] { return _released; });
    }
    // Runs once the flush has ended, however it ended.
    void finish() {
        std::lock_guard<std::mutex> lock(_mutex);
        _finished = true;
        _changed.notify_all();
    }
    // The held flush's temporary file; empty when the flush ended without being held.
    std::string waitHeld() {
        std::unique_lock<std::mutex> lock(_mutex);
        _changed.wait(lock, [&] { return _held || _finished; });
        return _held ? _temporary : std::string();
    }
    void release() {
        std::lock_guard<std::mutex> lock(_mutex);
        _released = true;
        _changed.notify_all();
    }

private:
    std::mutex _mutex;
    std::condition_variable _changed;
    std::string _temporary;
    bool _held = false;
    bool _finished = false;
    bool _released = false;
};

// A slot opened while a flush of the same process is between writing its temporary file and
// replacing the slot reads the old value and leaves that file alone, however the opening spells the
// folder; the flush then completes and leaves nothing behind.
TEST_F(SharedObjectTest, OpeningDuringAFlushOfThisProcessKeepsItsTemporaryFile) {
    const std::string saves = (root / "saves").string();
    fs::create_directories(saves);
    fs::create_directory_symlink(saves, root / "link");
    const std::pair<const char*, std::string> spellings[] = {
        {"as the flush spells it", saves},
        {"with a trailing dot", saves + "/."},
        {"with a doubled slash", saves + "//"},
        {"through a link", (root / "link").string()},
    };
    auto writer = SharedObject::getLocal("kestrel");
    double volume = 0.0;
    for (const auto& [label, folder] : spellings) {
        SCOPED_TRACE(label);
        writer->data.set("volume", volume);
        ASSERT_NO_THROW(writer->flush());
        writer->data.set("volume", volume + 0.5);
        HeldFlush held;
        writer->setBeforeReplace([&](const std::string& temporary) { held.hold(temporary); });
        std::string failure;
        std::thread flusher([&] {
            try {
                writer->flush();
            } catch (const kit::Error& e) {
                failure = e.what();
            }
            held.finish();
        });

        const std::string temporary = held.waitHeld();
        EXPECT_FALSE(temporary.empty()) << "the flush ended before the rename: " << failure;
        if (!temporary.empty()) {
            EXPECT_TRUE(fs::exists(temporary));
            SharedObject::setRootDirectory(folder);
            EXPECT_EQ(SharedObject::getLocal("kestrel")->data.get("volume"), Value(volume));
            SharedObject::setRootDirectory(saves);
            EXPECT_TRUE(fs::exists(temporary)) << "the opening removed the file of a flush in progress";
        }
        held.release();
        flusher.join();
        writer->setBeforeReplace(nullptr);

        EXPECT_EQ(failure, "");
        EXPECT_EQ(SharedObject::getLocal("kestrel")->data.get("volume"), Value(volume + 0.5));
        EXPECT_EQ(filesIn(saves), std::set<std::string>{writer->path()});
        volume += 1.0;
    }
}

// Writes all of text to fd; false when the other end has gone.
bool sendAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

// Everything written to fd until the other end closes it.
std::string receiveAll(int fd) {
    std::string text;
    char buffer[256];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return text;
        text.append(buffer, std::size_t(n));
    }
}

// A process forked by a test that waits to be told to go on: it tells the test it is ready by
// closing `ready`, then waits until the test closes `go` (or kills it). Reaped however the test
// ends; a child never returns into the test program.
class ChildProcess {
public:
    // Runs `work` in a child; `work` gets the ready pipe to write on and a function that waits
    // for the test's word, and its result is the child's exit code.
    explicit ChildProcess(const std::function<int(int ready, const std::function<void()>& waitForGo)>& work) {
        int ready[2];
        int go[2];
        if (::pipe(ready) != 0)
            return;
        if (::pipe(go) != 0) {
            ::close(ready[0]);
            ::close(ready[1]);
            return;
        }
        _pid = ::fork();
        if (_pid == 0) {
            ::close(ready[0]);
            ::close(go[1]);
            int code = 1;
            try {
                code = work(ready[1], [&] {
                    ::close(ready[1]);
                    char byte;
                    while (::read(go[0], &byte, 1) < 0 && errno == EINTR) {
                    }
                });
            } catch (...) {
            }
            ::_exit(code);
        }
        ::close(ready[1]);
        ::close(go[0]);
        _ready = ready[0];
        _go = go[1];
    }
    ~ChildProcess() {
        if (_pid > 0) {
            ::kill(_pid, SIGKILL);
            ::waitpid(_pid, nullptr, 0);
        }
        if (_ready >= 0)
            ::close(_ready);
        if (_go >= 0)
            ::close(_go);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return _pid > 0; }
    // What the child wrote before it was ready; returns once it is ready, or gone.
    std::string waitReady() { return receiveAll(_ready); }
    // Lets the child go on and returns its wait status once it has ended.
    int release() {
        ::close(_go);
        _go = -1;
        return reap();
    }
    // Kills the child and returns its wait status.
    int kill() {
        ::kill(_pid, SIGKILL);
        return reap();
    }

private:
    int reap() {
        int status = 0;
        while (::waitpid(_pid, &status, 0) < 0 && errno == EINTR) {
        }
        _pid = -1;
        return status;
    }

    pid_t _pid = -1;
    int _ready = -1;
    int _go = -1;
};

// A flush in another process, held just before it replaces the slot: an opening meanwhile keeps
// its temporary file. Let go, the flush completes; killed, it leaves the file behind, and the next
// opening removes it.
TEST_F(SharedObjectTest, AFlushInAnotherProcessKeepsItsFileUntilItEnds) {
    struct Case {
        const char* label;
        bool killed;
    };
    const Case cases[] = {{"let go", false}, {"killed", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto slot = SharedObject::getLocal("kestrel");
        slot->data.set("volume", 0.25);
        ASSERT_NO_THROW(slot->flush());
        ChildProcess child([](int ready, const std::function<void()>& waitForGo) {
            auto flushing = SharedObject::getLocal("kestrel");
            flushing->data.set("volume", 0.75);
            flushing->setBeforeReplace([&](const std::string& temporary) {
                sendAll(ready, temporary);
                waitForGo();
            });
            try {
                flushing->flush();
            } catch (...) {
                return 1;
            }
            return 0;
        });
        ASSERT_TRUE(child.started());
        const std::string temporary = child.waitReady();
        ASSERT_FALSE(temporary.empty()) << "the child's flush ended before the rename";

        EXPECT_EQ(SharedObject::getLocal("kestrel")->data.get("volume"), Value(0.25));
        EXPECT_TRUE(fs::exists(temporary)) << "the opening removed the file of a flush in progress";

        if (c.killed) {
            const int status = child.kill();
            EXPECT_TRUE(WIFSIGNALED(status));
            EXPECT_TRUE(fs::exists(temporary));
        } else {
            const int status = child.release();
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's flush failed";
        }
        EXPECT_EQ(SharedObject::getLocal("kestrel")->data.get("volume"), Value(c.killed ? 0.25 : 0.75));
        EXPECT_EQ(filesIn(root / "saves"), std::set<std::string>{slot->path()});
    }
}

// Whether a temporary file is in use is told by whether it is held, not by the pid in its name:
// one named with a pid that is not alive here (as a flush in another pid namespace names it), or
// with this process's own pid, stays while a flush elsewhere holds it, through another open of the
// file in this process or in another process, and goes at the first opening after its holder has
// closed it or died.
TEST_F(SharedObjectTest, ATemporaryFileStaysWhileItIsHeldWhateverPidItsNameCarries) {
    // Holds the file the way a flush does, through an open file of its own.
    auto hold = [](const std::string& path) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    };
    struct Case {
        const char* label;
        std::string suffix;
        bool inChild;
    };
    const Case cases[] = {
        {"a pid not alive here, held in this process", ".tmp999999999", false},
        {"this process's pid, held in this process", ".tmp" + std::to_string(::getpid()) + "-7", false},
        {"a pid not alive here, held by another process", ".tmp999999999-3", true},
    };
    const std::string path = (root / "saves" / SharedObject::fileNameFor("kestrel")).string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string temporary = path + c.suffix;
        writeFile(temporary, "{\"half\": ");
        int held = -1;
        std::unique_ptr<ChildProcess> holder;
        if (c.inChild) {
            holder = std::make_unique<ChildProcess>([&](int, const std::function<void()>& waitForGo) {
                if (hold(temporary) < 0)
                    return 1;
                waitForGo();
                return 0;
            });
            ASSERT_TRUE(holder->started());
            holder->waitReady();
        } else {
            held = hold(temporary);
            ASSERT_GE(held, 0) << std::strerror(errno);
        }

        SharedObject::getLocal("kestrel");
        EXPECT_TRUE(fs::exists(temporary)) << "removed while it was held";

        if (holder) {
            holder->kill();
        } else {
            ::close(held);
        }
        SharedObject::getLocal("kestrel");
        EXPECT_FALSE(fs::exists(temporary)) << "kept after its holder let go";
    }
}

// Two threads flush the slot over and over while a third opens it, free-running. However they
// interleave, every flush succeeds, every opening reads a whole record that one of the flushes
// wrote, and no temporary file is left.
TEST_F(SharedObjectTest, FlushesAndOpeningsOnThreadsOfOneProcessNeverDisturbEachOther) {
    constexpr int WRITERS = 2;
    constexpr int FLUSHES = 300;
    {
        auto first = SharedObject::getLocal("kestrel");
        first->data.set("writer", -1);
        first->data.set("n", -1);
        ASSERT_NO_THROW(first->flush());
    }
    std::mutex failuresLock;
    std::vector<std::string> failures;
    auto fail = [&](const std::string& what) {
        std::lock_guard<std::mutex> lock(failuresLock);
        failures.push_back(what);
    };
    std::atomic<int> writing{WRITERS};
    std::vector<std::thread> threads;
    for (int w = 0; w < WRITERS; ++w) {
        threads.emplace_back([&, w] {
            auto slot = SharedObject::getLocal("kestrel");
            for (int n = 0; n < FLUSHES; ++n) {
                slot->data.set("writer", w);
                slot->data.set("n", n);
                try {
                    slot->flush();
                } catch (const kit::Error& e) {
                    fail(std::string("flush: ") + e.what());
                }
            }
            --writing;
        });
    }
    int openings = 0;
    threads.emplace_back([&] {
        do {
            ++openings;
            const Value data = SharedObject::getLocal("kestrel")->data;
            const Value writer = data.get("writer");
            const Value n = data.get("n");
            if (!writer.isNumber() || !n.isNumber() || writer.asNumber() < -1 ||
                writer.asNumber() >= WRITERS || n.asNumber() < -1 || n.asNumber() >= FLUSHES)
                fail("opening " + std::to_string(openings) + " read a record no flush wrote");
        } while (writing > 0);
    });
    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ(failures.size(), 0u) << "the first: " << (failures.empty() ? "" : failures.front());
    EXPECT_GE(openings, 1);
    EXPECT_EQ(SharedObject::getLocal("kestrel")->data.get("n"), Value(FLUSHES - 1));
    for (const auto& entry : fs::directory_iterator(root / "saves"))
        EXPECT_EQ(entry.path().filename(), SharedObject::fileNameFor("kestrel")) << "left behind";
}

// Something planted under the name of a flush's temporary file is never written through, and a
// FIFO never blocks the flush: a link or a FIFO is removed, while a folder or a regular file of
// this user (perhaps another flush in progress) stays and the flush takes another name.
TEST_F(SharedObjectTest, SomethingPlantedAsTheTemporaryFileIsNeverWrittenThrough) {
    const fs::path outside = root / "outside.txt";
    struct Case {
        const char* label;
        std::function<void(const fs::path&)> plant;
        bool stays;
    };
    const Case cases[] = {
        {"a link to a file", [&](const fs::path& at) { fs::create_symlink(outside, at); }, false},
        {"a dangling link", [&](const fs::path& at) { fs::create_symlink(root / "nowhere", at); }, false},
        {"a FIFO", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }, false},
        {"a folder", [](const fs::path& at) { fs::create_directory(at); }, true},
        {"a file of this user", [&](const fs::path& at) { writeFile(at.string(), "another flush"); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(root);
        fs::create_directories(root / "saves");
        writeFile(outside.string(), "precious");
        auto slot = SharedObject::getLocal("kestrel");
        const fs::path planted = slot->path() + ".tmp" + std::to_string(::getpid());
        c.plant(planted);
        // An open reader keeps a flush that opened the FIFO for writing from blocking: the test
        // then fails on what was written instead of hanging.
        const int reader = fs::is_fifo(planted) ? ::open(planted.c_str(), O_RDONLY | O_NONBLOCK) : -1;
        slot->data.set("volume", 0.5);
        EXPECT_NO_THROW(slot->flush());
        if (reader >= 0) {
            char byte;
            EXPECT_LE(::read(reader, &byte, 1), 0) << "written into the FIFO";
            ::close(reader);
        }
        EXPECT_EQ(readFile(outside.string()), "precious");
        EXPECT_FALSE(fs::exists(root / "nowhere"));
        EXPECT_EQ(fs::exists(fs::symlink_status(planted)), c.stays);
        if (fs::is_regular_file(fs::symlink_status(planted))) {
            EXPECT_EQ(readFile(planted.string()), "another flush");
        }
        std::set<fs::path> left;
        for (const auto& entry : fs::directory_iterator(root / "saves"))
            left.insert(entry.path());
        std::set<fs::path> expected{slot->path()};
        if (c.stays)
            expected.insert(planted);
        EXPECT_EQ(left, expected);
        EXPECT_EQ(SharedObject::getLocal("kestrel")->data.get("volume"), Value(0.5));
    }
}

// The record a durability test child writes in its flush n.
std::string payloadFor(std::int32_t n) {
    return std::string(std::size_t(n % 64) * 1024, char('a' + n % 26));
}

// A durability test child: flushes a growing slot for ever and reports the number of every
// finished flush on `reports`.
[[noreturn]] void flushForever(int reports) {
    try {
        auto slot = SharedObject::getLocal("kestrel");
        for (std::int32_t n = 0;; ++n) {
            slot->data.set("n", n);
            slot->data.set("payload", payloadFor(n));
            slot->flush();
            if (::write(reports, &n, sizeof n) != sizeof n)
                break;
        }
    } catch (...) {
    }
    ::_exit(1);
}

// The next report of a child, false once the child has gone and every report was read.
bool readReport(int reports, std::int32_t& n) {
    char* out = reinterpret_cast<char*>(&n);
    std::size_t done = 0;
    while (done < sizeof n) {
        const ssize_t got = ::read(reports, out + done, sizeof n - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += std::size_t(got);
    }
    return true;
}

// Kills and reaps the child and closes its pipe however a round ends.
struct Child {
    pid_t pid = -1;
    int reports = -1;
    ~Child() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (reports >= 0)
            ::close(reports);
    }
};

// A child process flushing a growing slot is killed at moments spread over its flushes: after
// its k-th finished flush plus a random share of the time that flush took. It is stopped first,
// so the test sees whether a flush was in progress (its temporary file on disk) when the kill
// landed. The slot always reads as a complete value, the old or the new one, and no temporary
// file outlives the next opening. Rounds go on until kills have landed both between and during
// flushes, so the outcome does not depend on how fast the disk is.
TEST_F(SharedObjectTest, AFlushKilledAtAnyMomentLeavesTheOldOrTheNewValue) {
    constexpr int ROUNDS = 200;
    constexpr int MAX_ROUNDS = 4000;
    constexpr int EACH_AT_LEAST = 5;
    std::mt19937 random(20261214);
    std::uniform_real_distribution<double> share(0.0, 1.0);
    const std::string path = (root / "saves" / SharedObject::fileNameFor("kestrel")).string();
    fs::create_directories(root / "saves");
    int killedDuring = 0;
    int killedBetween = 0;
    for (int round = 0; round < MAX_ROUNDS; ++round) {
        if (round >= ROUNDS && killedDuring >= EACH_AT_LEAST && killedBetween >= EACH_AT_LEAST)
            break;
        SCOPED_TRACE(round);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        Child child;
        child.reports = fds[0];
        child.pid = ::fork();
        ASSERT_GE(child.pid, 0);
        if (child.pid == 0) {
            ::close(fds[0]);
            flushForever(fds[1]);
        }
        ::close(fds[1]);

        const int k = 1 + round % 4;
        auto previous = std::chrono::steady_clock::now();
        std::chrono::steady_clock::duration flushTime{};
        std::int32_t last = -1;
        for (int i = 0; i < k; ++i) {
            ASSERT_TRUE(readReport(child.reports, last)) << "the child stopped after " << i << " flushes";
            const auto now = std::chrono::steady_clock::now();
            flushTime = now - previous;
            previous = now;
        }
        std::this_thread::sleep_for(
            std::chrono::duration_cast<std::chrono::nanoseconds>(flushTime * share(random)));
        ASSERT_EQ(::kill(child.pid, SIGSTOP), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child.pid, &status, WUNTRACED), child.pid);
        if (!WIFSTOPPED(status))
            child.pid = -1; // reaped already
        ASSERT_TRUE(WIFSTOPPED(status)) << "the child ended on its own";
        bool during = false;
        for (const auto& entry : fs::directory_iterator(root / "saves"))
            during = during || entry.path().string() != path;
        ASSERT_EQ(::kill(child.pid, SIGKILL), 0);
        ASSERT_EQ(::waitpid(child.pid, &status, 0), child.pid);
        child.pid = -1;
        for (std::int32_t n = 0; readReport(child.reports, n);)
            last = n;
        ++(during ? killedDuring : killedBetween);

        auto slot = SharedObject::getLocal("kestrel");
        const Value n = slot->data.get("n");
        ASSERT_FALSE(n.isNone()) << "flush " << last << " had finished";
        const std::int32_t value = std::int32_t(n.asNumber());
        if (during) {
            ASSERT_EQ(value, last) << "a flush in progress leaves the last finished value";
        } else {
            // Killed after the rename of the next flush but before its report, the slot is new.
            ASSERT_TRUE(value == last || value == last + 1) << value << " after " << last;
        }
        ASSERT_EQ(slot->data.get("payload").asString(), payloadFor(value));
        for (const auto& entry : fs::directory_iterator(root / "saves"))
            ASSERT_EQ(entry.path().string(), path) << "left behind: " << entry.path();
    }
    EXPECT_GE(killedDuring, EACH_AT_LEAST) << "kills during a flush";
    EXPECT_GE(killedBetween, EACH_AT_LEAST) << "kills between flushes";
}

// Something that is not a file where the slot should be is kept aside too.
TEST_F(SharedObjectTest, AFolderWhereTheSlotShouldBeIsKeptAside) {
    const std::string path = (root / "saves" / SharedObject::fileNameFor("kestrel")).string();
    fs::create_directories(path);
    ::testing::internal::CaptureStderr();
    auto slot = SharedObject::getLocal("kestrel");
    slot->data.set("volume", 0.5);
    slot->flush();
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(fs::is_directory(path + ".unreadable"));
    EXPECT_EQ(SharedObject::getLocal("kestrel")->data.get("volume").asNumber(), 0.5);
}

TEST_F(SharedObjectTest, UnstorableValuesRaiseAndLeaveTheOldFile) {
    auto slot = SharedObject::getLocal("kestrel");
    slot->data.set("volume", 0.25);
    slot->flush();
    const std::string before = readFile(slot->path());

    slot->data.set("callback", Value(kit::ValueFunction([](const std::vector<Value>&) { return Value(); })));
    EXPECT_THROW(slot->flush(), kit::Error);
    slot->data.remove("callback");

    Value loop = Value::newRecord();
    loop.set("self", loop);
    slot->data.set("loop", loop);
    EXPECT_THROW(slot->flush(), kit::Error);
    loop.remove("self"); // break the cycle so the record can be freed
    EXPECT_EQ(readFile(slot->path()), before);
    for (const auto& entry : fs::directory_iterator(root / "saves"))
        EXPECT_EQ(entry.path().string(), slot->path()) << "no temporary file left behind";
}

TEST_F(SharedObjectTest, HostileNamesStayInsideTheFolderAndApart) {
    const std::string names[] = {"../x",
                                 "/etc/passwd",
                                 std::string("a\0b", 3),
                                 std::string(5000, 'n'),
                                 std::string(5000, 'n') + "2",
                                 "..",
                                 ".",
                                 "",
                                 "a/b",
                                 "a%2Fb",
                                 "\xff\xfe"};
    const fs::path folder = fs::weakly_canonical(root / "saves");
    std::set<std::string> paths;
    for (const auto& name : names) {
        SCOPED_TRACE(name.size() > 40 ? name.substr(0, 40) + "..." : name);
        auto slot = SharedObject::getLocal(name);
        fs::path path = fs::weakly_canonical(slot->path());
        EXPECT_EQ(path.parent_path(), folder);
        EXPECT_LE(path.filename().string().size(), 255u);
        EXPECT_TRUE(paths.insert(path.string()).second) << "two names share a file";
        slot->data.set("name", name);
        slot->flush();
        EXPECT_EQ(SharedObject::getLocal(name)->data.get("name").asString(), name);
    }
    EXPECT_FALSE(fs::exists(root / "x"));
    auto nested = SharedObject::getLocal("slot", "../../outside");
    EXPECT_EQ(fs::weakly_canonical(nested->path()).parent_path().parent_path(), folder);
}

} // namespace

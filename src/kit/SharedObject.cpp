#include "kit/SharedObject.hpp"

#include "kit/ByteArray.hpp"
#include "kit/Error.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <unordered_set>
#include <vector>

namespace kit {

namespace {

using Json = nlohmann::json;

// Marks the values JSON cannot spell (NaN, infinities, byte strings that are not UTF-8); user
// keys beginning with "$" get one more "$" so they never read as the tag.
constexpr const char* VALUE_TAG = "$kit";
constexpr std::size_t MAX_FILE_BYTES = 64u * 1024u * 1024u;
// Room for the extension and the temporary suffix within the usual 255-byte name limit.
constexpr std::size_t MAX_ESCAPED_NAME = 160;
constexpr int MAX_DEPTH = 256;

// Constant-initialised: set only by tests, empty for the default folder.
std::string rootOverride;
// The application's save folder under the user's data folder; named at start-up.
std::string folderName;

std::string escapeComponent(const std::string& name) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                     c == '-';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    if (out.size() > MAX_ESCAPED_NAME) {
        // FNV-1a over the whole name keeps distinct long names apart.
        std::uint64_t hash = 1469598103934665603ull;
        for (unsigned char c : name) {
            hash ^= c;
            hash *= 1099511628211ull;
        }
        char suffix[20];
        std::snprintf(suffix, sizeof suffix, "~%016llx", static_cast<unsigned long long>(hash));
        out.resize(MAX_ESCAPED_NAME - 17);
        // Never cut an escape in half.
        while (!out.empty() && (out.back() == '%' || (out.size() >= 2 && out[out.size() - 2] == '%')))
            out.pop_back();
        out += suffix;
    }
    return out;
}

bool isUtf8(const std::string& text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        std::uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (n - i <= extra)
            return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            unsigned char cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        static const std::uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
        if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

// JSON text must be UTF-8; other byte strings are kept exactly as hex behind the tag.
Json encodeString(const std::string& text) {
    if (isUtf8(text))
        return text;
    static const char* hex = "0123456789abcdef";
    std::string out = "bytes:";
    for (unsigned char c : text) {
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return Json{{VALUE_TAG, out}};
}

std::string decodeHex(const std::string& hex) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        throw std::runtime_error("malformed byte string");
    };
    if (hex.size() % 2 != 0)
        throw std::runtime_error("malformed byte string");
    std::string out;
    for (std::size_t i = 0; i < hex.size(); i += 2)
        out += static_cast<char>(digit(hex[i]) * 16 + digit(hex[i + 1]));
    return out;
}

std::string escapeKey(const std::string& key) {
    return (!key.empty() && key[0] == '$') ? "$" + key : key;
}

std::string unescapeKey(const std::string& key) {
    return (key.size() >= 2 && key[0] == '$' && key[1] == '$') ? key.substr(1) : key;
}

struct Encoder {
    const std::string& file;
    std::unordered_set<const void*> open;

    Json encode(const Value& value, int depth) {
        if (depth > MAX_DEPTH)
            throw Error("Cannot save " + file + ": the data is nested too deeply");
        switch (value.type()) {
        case Value::Type::None:
            return nullptr;
        case Value::Type::Bool:
            return value.asBool();
        case Value::Type::Int:
            return value.asInt();
        case Value::Type::Double: {
            double d = value.asNumber();
            if (std::isnan(d))
                return Json{{VALUE_TAG, "nan"}};
            if (std::isinf(d))
                return Json{{VALUE_TAG, d > 0 ? "inf" : "-inf"}};
            return d;
        }
        case Value::Type::String:
            return encodeString(value.asString());
        case Value::Type::List: {
            auto& list = value.asList();
            Guard guard(*this, &list);
            Json out = Json::array();
            for (const auto& item : list)
                out.push_back(encode(item, depth + 1));
            return out;
        }
        case Value::Type::Record: {
            auto& record = value.asRecord();
            Guard guard(*this, &record);
            Json out = Json::object();
            for (const auto& [key, item] : record) {
                if (!isUtf8(key))
                    throw Error("Cannot save " + file + ": a record key is not UTF-8 text");
                out[escapeKey(key)] = encode(item, depth + 1);
            }
            return out;
        }
        case Value::Type::Object:
        case Value::Type::Callable:
            break;
        }
        throw Error("Cannot save " + file + ": a value of type " + Value::typeName(value.type()) +
                    " cannot be stored");
    }

    struct Guard {
        Encoder& encoder;
        const void* key;
        Guard(Encoder& e, const void* k) : encoder(e), key(k) {
            if (!encoder.open.insert(key).second)
                throw Error("Cannot save " + encoder.file + ": the data contains itself");
        }
        ~Guard() { encoder.open.erase(key); }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
    };
};

// A value this kit did not write (a tag it does not know); the record entry that holds it is
// dropped and named in `lost`.
struct UnknownValue : std::runtime_error {
    using std::runtime_error::runtime_error;
};

Value decode(const Json& json, int depth, std::vector<std::string>& lost);

// A list element that cannot be read becomes none, so the others keep their places.
Value decodeItem(const Json& json, int depth, std::vector<std::string>& lost) {
    try {
        return decode(json, depth, lost);
    } catch (const UnknownValue& e) {
        lost.push_back(std::string("a list element: ") + e.what());
        return Value();
    }
}

Value decode(const Json& json, int depth, std::vector<std::string>& lost) {
    switch (json.type()) {
    case Json::value_t::null:
        return Value();
    case Json::value_t::boolean:
        return Value(json.get<bool>());
    case Json::value_t::number_integer:
        return Value(json.get<std::int64_t>());
    case Json::value_t::number_unsigned:
        return Value(json.get<std::uint64_t>());
    case Json::value_t::number_float:
        return Value(json.get<double>());
    case Json::value_t::string:
        return Value(json.get<std::string>());
    case Json::value_t::array: {
        Value list = Value::newList();
        for (const auto& item : json)
            list.asList().push_back(decodeItem(item, depth + 1, lost));
        return list;
    }
    case Json::value_t::object: {
        auto tag = json.find(VALUE_TAG);
        if (tag != json.end()) {
            if (json.size() != 1 || !tag->is_string())
                throw UnknownValue("malformed value tag");
            const auto& text = tag->get_ref<const std::string&>();
            if (text == "nan")
                return Value(std::nan(""));
            if (text == "inf")
                return Value(HUGE_VAL);
            if (text == "-inf")
                return Value(-HUGE_VAL);
            if (text.starts_with("bytes:"))
                return Value(decodeHex(text.substr(6)));
            throw UnknownValue("unknown value tag \"" + text + "\"");
        }
        Value record = Value::newRecord();
        for (auto it = json.begin(); it != json.end(); ++it) {
            try {
                record.asRecord()[unescapeKey(it.key())] = decode(it.value(), depth + 1, lost);
            } catch (const UnknownValue& e) {
                // Only this entry is lost (a value a newer version wrote, say); the rest is read.
                lost.push_back("\"" + unescapeKey(it.key()) + "\": " + e.what());
            }
        }
        return record;
    }
    default:
        throw UnknownValue("unexpected value");
    }
}

// Thrown by the parser's callback: deep nesting is refused while parsing, before the rest of a
// huge file is built into memory.
struct TooDeep {};

// The slot's record; `unreadable` tells the caller to keep the file aside before replacing it.
Value readRecord(const std::string& path, bool& unreadable) {
    std::error_code error;
    unreadable = false;
    if (!std::filesystem::exists(path, error) && !error)
        return Value::newRecord();
    auto warn = [&](const std::string& problem) {
        std::fprintf(stderr, "Warning: save file %s is unreadable (%s); starting with empty data\n",
                     path.c_str(), problem.c_str());
        unreadable = true;
        return Value::newRecord();
    };
    if (error)
        return warn(error.message());
    auto size = std::filesystem::file_size(path, error);
    if (error)
        return warn(error.message());
    if (size > MAX_FILE_BYTES)
        return warn("larger than " + std::to_string(MAX_FILE_BYTES) + " bytes");
    auto bytes = ByteArray::readFile(path);
    if (!bytes)
        return warn("cannot be read");
    Json json;
    try {
        json = Json::parse(
            bytes->bytes().begin(), bytes->bytes().end(),
            [](int depth, Json::parse_event_t, Json&) {
                if (depth > MAX_DEPTH)
                    throw TooDeep{};
                return true;
            },
            false);
    } catch (const TooDeep&) {
        return warn("nested too deeply");
    }
    if (json.is_discarded())
        return warn("not valid JSON");
    if (!json.is_object() || json.contains(VALUE_TAG))
        return warn("the top level is not a record");
    std::vector<std::string> lost;
    Value record;
    try {
        record = decode(json, 0, lost);
    } catch (const std::exception& e) {
        return warn(e.what());
    }
    for (const std::string& what : lost) {
        std::fprintf(stderr, "Warning: save file %s: a value could not be read and is left out (%s)\n",
                     path.c_str(), what.c_str());
    }
    unreadable = !lost.empty();
    return record;
}

// Every flush holds an exclusive lock on its temporary file from just after creating it until
// the file is renamed over the slot or removed, and an opening removes only a temporary file whose
// lock it can take itself. The kernel drops the lock when the flush's process dies, so a leftover
// of a killed flush is free to take, while a flush in progress is known by its lock rather than
// by a pid or a path: pids differ between pid namespaces, and paths between spellings of one
// folder.
// The lock is an open-file-description lock, so a second open of the file in the same process
// cannot take it either; a per-process POSIX lock could. A write lock needs a descriptor open for
// writing, and it must be exclusive among openings too: two openings that shared a read lock could
// both judge one leftover stale, and the later one would remove a new flush's file that took its
// name in between.
bool lockWhole(int fd, int command) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET; // l_start 0 and l_len 0: the whole file, however long it grows
    int result;
    do
        result = ::fcntl(fd, command, &lock);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes a temporary file of a flush killed midway; one whose flush is still running holds its
// lock and stays, as does anything that cannot be locked at all.
void removeIfLeftover(const std::string& path) {
    struct stat named {};
    if (::lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode))
        return;
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat opened {};
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && lockWhole(fd, F_OFD_SETLK)) {
        // Only the file that was locked goes: the name may have been taken by a new flush since.
        // No opening can remove this file now, and no flush creates a name that is in use, so the
        // name still holds it at the unlink.
        if (::lstat(path.c_str(), &named) == 0 && sameFile(named, opened))
            ::unlink(path.c_str());
    }
    ::close(fd);
}

// Removes the temporary files that flushes of this slot killed midway left behind, whichever
// process or spelling of the folder wrote them.
void removeStaleTemporaries(const std::filesystem::path& slot) {
    std::error_code error;
    const std::string prefix = slot.filename().string() + ".tmp";
    auto digits = [](const std::string& text) {
        return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    };
    for (std::filesystem::directory_iterator it(slot.parent_path(), error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        // "<pid>", or "<pid>-<n>" when the first name was taken.
        const std::string suffix = name.substr(prefix.size());
        const std::size_t dash = suffix.find('-');
        if (!digits(suffix.substr(0, dash)) ||
            (dash != std::string::npos && !digits(suffix.substr(dash + 1))))
            continue;
        removeIfLeftover(it->path().string());
    }
}

// One flush's temporary file: created afresh, so a link planted under its name is never written
// through and a FIFO never blocks the flush, and locked until it is renamed over the slot or
// removed. The flush writes through `fd()` and closes it, checking for errors, before the rename;
// `_held` is a second descriptor of the same open file, which keeps the lock until then.
class TemporaryFile {
public:
    // A name that is taken by a link or a FIFO is removed; a folder cannot be unlinked, and a
    // regular file may be another flush in progress, of any process and any user (a container
    // that shares the folder may map its users apart): both make the flush use the next name.
    explicit TemporaryFile(const std::string& slot) {
        constexpr int MAX_NAMES = 100;
        const std::string first = slot + ".tmp" + std::to_string(::getpid());
        for (int n = 0; n < MAX_NAMES; ++n) {
            _path = n == 0 ? first : first + "-" + std::to_string(n);
            for (int attempt = 0; attempt < 4; ++attempt) {
                _fd = ::open(_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                             0644);
                if (_fd >= 0) {
                    if (lockAndConfirm())
                        return;
                    continue; // an opening took the file for a leftover before it was locked
                }
                if (errno == EINTR)
                    continue;
                if (errno != EEXIST) {
                    const int saved = errno;
                    throw Error("Cannot write " + _path + ": " + std::strerror(saved));
                }
                struct stat taken {};
                if (::lstat(_path.c_str(), &taken) != 0) {
                    if (errno == ENOENT)
                        continue; // gone in the meantime
                    break;
                }
                if (S_ISREG(taken.st_mode) || S_ISDIR(taken.st_mode) || ::unlink(_path.c_str()) != 0)
                    break;
            }
        }
        throw Error("Cannot write " + slot + ": no free name for its temporary file");
    }

    // A file that was neither renamed nor kept is removed, still locked, so that no opening
    // judges it meanwhile.
    ~TemporaryFile() {
        if (_fd >= 0)
            ::close(_fd);
        if (_held >= 0) {
            ::unlink(_path.c_str());
            ::close(_held);
        }
    }

    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Closes the written descriptor; false, with errno set, when the close reports an error.
    bool closeWritten() {
        const int written = _fd;
        _fd = -1;
        return ::close(written) == 0;
    }

    // The file is the slot now: its lock has nothing left to guard, and its old name may already
    // be another flush's.
    void renamed() {
        ::close(_held);
        _held = -1;
    }

    const std::string& path() const { return _path; }
    int fd() const { return _fd; }

private:
    // Waits out an opening that is judging the new file (it holds the lock only for a moment),
    // then makes sure the name still holds this file. A file system that refuses locks refuses
    // them to every opening too, which then keeps the file; so the flush goes on without one
    // rather than fail.
    bool lockAndConfirm() {
        const bool locked = lockWhole(_fd, F_OFD_SETLKW);
        struct stat opened {};
        struct stat named {};
        if (locked &&
            (::fstat(_fd, &opened) != 0 || ::lstat(_path.c_str(), &named) != 0 || !sameFile(opened, named))) {
            ::close(_fd);
            _fd = -1;
            return false;
        }
        _held = ::fcntl(_fd, F_DUPFD_CLOEXEC, 0);
        if (_held < 0) {
            const int saved = errno;
            ::unlink(_path.c_str());
            ::close(_fd);
            _fd = -1;
            throw Error("Cannot write " + _path + ": " + std::strerror(saved));
        }
        return true;
    }

    std::string _path;
    int _fd = -1;
    int _held = -1;
};

void writeAll(int fd, const std::string& text, const std::string& path) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw Error("Cannot write " + path + ": " + std::strerror(errno));
        }
        done += static_cast<std::size_t>(n);
    }
}

} // namespace

void SharedObject::setRootDirectory(const std::string& directory) {
    rootOverride = directory;
}

void SharedObject::setFolderName(const std::string& name) {
    folderName = name.empty() ? std::string() : escapeComponent(name);
}

std::string SharedObject::rootDirectory() {
    if (!rootOverride.empty())
        return rootOverride;
    if (folderName.empty())
        throw Error("No save folder: the application names it with SharedObject::setFolderName");
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/')
        return (std::filesystem::path(xdg) / folderName).string();
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0')
        return (std::filesystem::path(home) / ".local" / "share" / folderName).string();
    return (std::filesystem::temp_directory_path() / folderName).string();
}

std::string SharedObject::fileNameFor(const std::string& name) {
    return escapeComponent(name) + ".json";
}

std::shared_ptr<SharedObject> SharedObject::getLocal(const std::string& name, const std::string& localPath,
                                                     bool /*secure*/) {
    auto object = std::make_shared<SharedObject>();
    std::filesystem::path folder(rootDirectory());
    if (!localPath.empty())
        folder /= escapeComponent(localPath);
    object->_path = (folder / fileNameFor(name)).string();
    removeStaleTemporaries(object->_path);
    object->data = readRecord(object->_path, object->_unreadable);
    return object;
}

SharedObject::FlushStatus SharedObject::flush(int /*minDiskSpace*/) {
    if (!data.isRecord())
        throw Error("Cannot save " + _path + ": data is not a record");
    Encoder encoder{_path, {}};
    std::string text;
    try {
        text = encoder.encode(data, 0).dump(1, '\t');
    } catch (const Json::exception& e) {
        throw Error("Cannot save " + _path + ": " + e.what());
    }
    text += '\n';

    std::filesystem::path target(_path);
    std::error_code error;
    std::filesystem::create_directories(target.parent_path(), error);
    if (error)
        throw Error("Cannot create the save folder " + target.parent_path().string() + ": " +
                    error.message());

    if (_unreadable) {
        keepUnreadableAside();
    }

    // Every failure below leaves the temporary file to `temp`, which removes it.
    TemporaryFile temp(_path);
    writeAll(temp.fd(), text, temp.path());
    if (::fsync(temp.fd()) != 0 || !temp.closeWritten()) {
        const int saved = errno;
        throw Error("Cannot write " + temp.path() + ": " + std::strerror(saved));
    }
    if (_beforeReplace) {
        _beforeReplace(temp.path());
    }
    if (::rename(temp.path().c_str(), _path.c_str()) != 0) {
        const int saved = errno;
        throw Error("Cannot replace " + _path + ": " + std::strerror(saved));
    }
    temp.renamed();
    // The rename itself is only durable once the folder is synced.
    int dir = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return FlushStatus::FLUSHED;
}

void SharedObject::keepUnreadableAside() {
    // The first free name of "<slot>.unreadable", "<slot>.unreadable.1", ...: an earlier copy
    // is never replaced.
    std::error_code error;
    std::string aside = _path + ".unreadable";
    for (int n = 1; std::filesystem::exists(aside, error) || error; ++n) {
        if (n > 1000)
            throw Error("Cannot save " + _path + ": no free name to keep its unreadable data aside");
        aside = _path + ".unreadable." + std::to_string(n);
    }
    if (std::filesystem::exists(_path, error)) {
        std::filesystem::rename(_path, aside, error);
        if (error)
            throw Error("Cannot save " + _path + ": its unreadable data could not be kept aside as " + aside +
                        " (" + error.message() + ")");
        std::fprintf(stderr, "Warning: save file %s could not be read; it is kept as %s\n", _path.c_str(),
                     aside.c_str());
    }
    _unreadable = false;
}

void SharedObject::clear() {
    std::error_code error;
    std::filesystem::remove(_path, error);
    if (error)
        throw Error("Cannot delete " + _path + ": " + error.message());
}

} // namespace kit

#include "kit/SharedObject.hpp"

#include "kit/ByteArray.hpp"
#include "kit/Error.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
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

// The temporary files that flushes of this process are writing, by path. A flush takes its
// file's name here before it creates the file and gives it back only once the file is gone
// (renamed over the slot or removed), and an opening tests and removes a file of this process
// under the same lock; so a file of this process whose name no flush holds is a leftover, and one
// whose name is held is never removed. Other processes keep their files apart by their pid.
constinit std::mutex inFlightLock;
constinit std::vector<std::string> inFlight;

// The name of one flush's temporary file, held while that flush runs.
class InFlightName {
public:
    InFlightName() = default;
    ~InFlightName() { release(); }
    InFlightName(const InFlightName&) = delete;
    InFlightName& operator=(const InFlightName&) = delete;

    // False when another flush of this process holds the name.
    bool take(const std::string& path) {
        release();
        std::lock_guard<std::mutex> lock(inFlightLock);
        if (std::find(inFlight.begin(), inFlight.end(), path) != inFlight.end())
            return false;
        inFlight.push_back(path);
        _path = path;
        return true;
    }

    void release() {
        if (_path.empty())
            return;
        std::lock_guard<std::mutex> lock(inFlightLock);
        inFlight.erase(std::find(inFlight.begin(), inFlight.end(), _path));
        _path.clear();
    }

private:
    std::string _path;
};

// Removes a temporary file of this process unless a flush of this process is writing it.
void removeUnlessInFlight(const std::string& path) {
    std::lock_guard<std::mutex> lock(inFlightLock);
    if (std::find(inFlight.begin(), inFlight.end(), path) == inFlight.end()) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
}

// Removes the temporary files that flushes of this slot killed midway left behind. A file of
// another process that is still running is its flush in progress and stays; a file of this
// process stays while one of its flushes writes it.
void removeStaleTemporaries(const std::filesystem::path& slot) {
    std::error_code error;
    const std::string fileName = slot.filename().string();
    const std::string prefix = fileName + ".tmp";
    for (std::filesystem::directory_iterator it(slot.parent_path(), error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        // "<pid>", or "<pid>-<n>" when the first name was taken.
        std::string digits = name.substr(prefix.size());
        const std::size_t dash = digits.find('-');
        if (dash != std::string::npos) {
            const std::string n = digits.substr(dash + 1);
            if (n.empty() || n.find_first_not_of("0123456789") != std::string::npos)
                continue;
            digits.resize(dash);
        }
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos ||
            digits.size() > 9)
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(digits));
        if (pid == ::getpid()) {
            // The path as the flush builds it from the slot's path.
            removeUnlessInFlight(slot.string() + name.substr(fileName.size()));
        } else if (::kill(pid, 0) != 0 && errno != EPERM) {
            std::error_code ignored;
            std::filesystem::remove(it->path(), ignored);
        }
    }
}

// Creates the file a flush writes before it replaces the slot, and holds its name in `name`. A
// name that another flush of this process holds is passed over. The name is created afresh, so a
// link planted under it is never written through and a FIFO never blocks the flush. A name that
// is taken by anything but a regular file of this user is removed; a regular file of this user
// may be another flush in progress, and a folder cannot be unlinked: both make the flush use
// the next name.
int createTemporary(const std::string& slot, std::string& temp, InFlightName& name) {
    constexpr int MAX_NAMES = 100;
    const std::string first = slot + ".tmp" + std::to_string(::getpid());
    for (int n = 0; n < MAX_NAMES; ++n) {
        temp = n == 0 ? first : first + "-" + std::to_string(n);
        if (!name.take(temp))
            continue;
        for (int attempt = 0; attempt < 4; ++attempt) {
            const int fd =
                ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
            if (fd >= 0)
                return fd;
            if (errno == EINTR)
                continue;
            if (errno != EEXIST)
                throw Error("Cannot write " + temp + ": " + std::strerror(errno));
            struct stat taken {};
            if (::lstat(temp.c_str(), &taken) != 0) {
                if (errno == ENOENT)
                    continue; // gone in the meantime
                break;
            }
            if ((S_ISREG(taken.st_mode) && taken.st_uid == ::geteuid()) || S_ISDIR(taken.st_mode) ||
                ::unlink(temp.c_str()) != 0)
                break;
        }
        name.release();
    }
    throw Error("Cannot write " + slot + ": no free name for its temporary file");
}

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

    std::string temp;
    InFlightName name;
    const int fd = createTemporary(_path, temp, name);
    try {
        writeAll(fd, text, temp);
        if (::fsync(fd) != 0)
            throw Error("Cannot write " + temp + ": " + std::strerror(errno));
    } catch (...) {
        ::close(fd);
        ::unlink(temp.c_str());
        throw;
    }
    if (::close(fd) != 0) {
        ::unlink(temp.c_str());
        throw Error("Cannot write " + temp + ": " + std::strerror(errno));
    }
    if (_beforeReplace) {
        _beforeReplace(temp);
    }
    if (::rename(temp.c_str(), _path.c_str()) != 0) {
        int saved = errno;
        ::unlink(temp.c_str());
        throw Error("Cannot replace " + _path + ": " + std::strerror(saved));
    }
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

#pragma once

#include "kit/Value.hpp"

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace kit {

// A named record of values kept on disk between runs: one JSON file per name under the save
// folder the application names ($XDG_DATA_HOME/<folder>, else ~/.local/share/<folder>).
//
// Names are escaped into file names, so no name reaches outside the folder. A write goes to a
// temporary file that replaces the old one only once it is complete on disk. The flush holds a lock
// on that file until it has replaced the slot, and the kernel drops the lock when the flush's
// process dies; an opening of the slot removes only temporary files it can lock itself, so the
// leftovers of a flush killed midway go, while a file that a flush is still writing stays, whatever
// process, pid namespace or spelling of the folder either came through. A file that is unreadable
// or corrupt reads as an empty record, with a warning on standard error naming the file; a record
// is read value by value, so a value that cannot be read (a tag from a newer version) loses only
// that value. Before the next flush replaces such a file, it is moved aside next to the slot
// ("<file>.unreadable"), with a warning naming both files.
class SharedObject {
public:
    enum class FlushStatus { FLUSHED, PENDING };

    // The object for name, its data read from the latest flush under that name (an empty record
    // when nothing was stored). localPath, when not empty, names a sub-folder (escaped likewise).
    static std::shared_ptr<SharedObject> getLocal(const std::string& name, const std::string& localPath = "",
                                                  bool secure = false);

    // The record users read and write; a record Value, shared by reference.
    Value data;

    // Writes data at once and answers FLUSHED. Raises kit::Error naming the file when it cannot
    // be written, or when data holds a value that cannot be stored (an object, a callable, a
    // record that contains itself). The minimum disk space is not used.
    FlushStatus flush(int minDiskSpace = 0);

    // Deletes the stored copy. data keeps its values; a later flush stores them again.
    void clear();

    // The file that holds this object's data.
    const std::string& path() const { return _path; }

    // Called by each flush of this object once its temporary file is complete on disk, just
    // before the file replaces the slot, with the temporary file's path; lets a test hold a flush
    // at that moment. None by default.
    void setBeforeReplace(std::function<void(const std::string& temporary)> hook) {
        _beforeReplace = std::move(hook);
    }

    // The folder all shared objects live in. Tests point it elsewhere; an empty text restores
    // the default.
    static void setRootDirectory(const std::string& directory);
    // Names the application's save folder inside the user's data folder (escaped like a slot
    // name); set once at start-up. Until it is named, and no root is set, rootDirectory() and
    // getLocal raise kit::Error.
    static void setFolderName(const std::string& name);
    static std::string rootDirectory();

    // The file name a slot name is stored under (escaped; long names are shortened with a hash).
    static std::string fileNameFor(const std::string& name);

private:
    void keepUnreadableAside();

    std::string _path;
    bool _unreadable = false;
    std::function<void(const std::string& temporary)> _beforeReplace;
};

} // namespace kit

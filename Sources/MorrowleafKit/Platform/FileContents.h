#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// A file read or written whole. `reason()` is the system's word for what went wrong ("No such file or directory").
class FileContentsError : public std::runtime_error {
public:
    FileContentsError(const std::filesystem::path& path, std::string reason);

    const std::string& reason() const { return m_reason; }

private:
    std::string m_reason;
};

namespace FileContents {

// The bytes of a regular file of at most `maximumSize` bytes. Anything else (a folder, a FIFO, a device, a larger
// file) is refused without waiting on it or reading it whole.
std::string read(const std::filesystem::path& path, std::uintmax_t maximumSize);

// Puts `bytes` under `path` at once: they go to a new file in the same folder, which then takes the name. The name is
// replaced, never written through: a symbolic link there is replaced by the file, its target left as it was. A
// reader sees the old file or the new one, never a part, and the new one survives a crash once this returns. The
// folder must exist. The new file's mode follows the umask, as for any new file.
//
// The folder is opened once, and everything is decided and done through that descriptor, so that the folder judged is
// the folder written to. What FileDestination refuses is left as it is: a name that leads to no regular file, a link
// into /proc, a file of a store open in this process, an SQLite database, log or journal (or what cannot be read to
// tell) or its journals' names beside a database. The decision and the replacement are one step: the new file is
// exchanged with what the name holds, which is judged by what it is and put back when it may not be replaced, and a
// free name is taken only while it is still free. Where the file system offers neither, the destination is judged
// again right before the rename.
//
// The new file has no name until it is complete, where the file system allows that; elsewhere it has a temporary
// name (".<name>.<UUID>.tmp"), removed when the write fails and by a hang-up, interrupt or termination signal before
// the process ends. Such names left by a process that was killed outright are removed by the next write to the same
// folder, unless one holds, or may hold, what SQLite keeps (what a destination held, when the process was killed as it
// was judged); what cannot be read is never removed.
void replace(const std::filesystem::path& path, std::string_view bytes);

// Why what lies under `name` in the open `folder` may not be replaced; absent when it may.
using Judgement = std::function<std::optional<std::string>(int folder, const std::string& name)>;

// As `replace`, for `name` in the folder open (or only found) as `folder`, with what the name holds judged by
// `judgement` alone in place of the rules above: at first, and again as the new file takes the name (then for what the
// name held a moment ago, under the name it has been moved to for that moment).
void replaceJudged(int folder, const std::string& name, std::string_view bytes, const Judgement& judgement);

// Removes the temporary names of the writes under way, for a process about to be ended by a signal; safe to call in
// a signal handler. The handler `replace` sets up while it writes does this itself, where nobody else handles those
// signals.
void removeTemporaryNamesBeforeEnd();

// Removes the regular file or link at `path` unless it is one of the files of the store at `keptStore` (open in this
// process or not), or what FileDestination refuses as an SQLite database's; anything else there is left alone, and a
// failure is ignored.
void removeUnlessStoreFile(const std::filesystem::path& path, const std::filesystem::path& keptStore);

} // namespace FileContents

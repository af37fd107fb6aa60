#pragma once

#include "Platform/FileDescriptor.h"
#include <cstddef>
#include <cstdint>

#include <functional>
#include <map>
#include <optional>
#include <string>

// Copies of a database's files in a folder of their own in the temporary folder, removed with the object, where SQLite
// may read them, roll them back or make what it needs without touching the originals.
class PrivateCopy {
public:
    // Reads `size` bytes from `offset`, fewer at the end; absent when they cannot be read.
    using Reader = std::function<std::optional<std::string>(std::int64_t offset, std::size_t size)>;

    // Absent, with the reason in `failure`, when no folder can be made.
    static std::optional<PrivateCopy> make(std::string& failure);

    PrivateCopy(PrivateCopy&& other) noexcept;
    PrivateCopy(const PrivateCopy&) = delete;
    PrivateCopy& operator=(const PrivateCopy&) = delete;
    PrivateCopy& operator=(PrivateCopy&&) = delete;
    ~PrivateCopy();

    // The copy of the database file; its -journal and -wal lie beside it under SQLite's names.
    std::string file() const { return m_folder + "/copy.sqlite"; }

    // Writes the `size` bytes `read` gives into the copy's file with `suffix` ("", "-journal", "-wal"), taking them
    // from the `left` bytes all copies may still take. False, with the reason in `failure()`, when they cannot be read
    // or written, or are more than that.
    bool add(const std::string& suffix, std::int64_t size, const Reader& read, std::uint64_t& left);
    // The same for the regular file at `path` (anything else is not opened, nor waited on).
    bool addFile(const std::string& suffix, const std::string& path, std::uint64_t& left);
    const std::string& failure() const { return m_failure; }
    // Whether the file added with `suffix` still has a name, asked of the file itself: SQLite removes a -journal it has
    // played back.
    bool stillNamed(const std::string& suffix) const;

private:
    explicit PrivateCopy(std::string folder) : m_folder(std::move(folder)) {}

    std::string m_folder;
    std::string m_failure;
    // The files added, by suffix, as they were made.
    std::map<std::string, FileDescriptor> m_files;
};

#pragma once

#include "Platform/FileIdentity.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The files of the stores this process has open, which no file the program writes may replace: a month image or a
// report saved over the store or its journal would destroy what the store holds. Files are judged by what the kernel
// opens, never by how a path is spelled: a destination is a name in a folder the writer has open, and it is a file of
// the store when that folder is the store's own (the one SQLite keeps its files in, links resolved) and the name is
// one of the store's, or when the name leads to the store file itself (as it was opened, even after a move) or to one
// of its journal files.
namespace OpenStoreFiles {

// Keeps a store's files protected while it lives.
class Registration {
public:
    Registration() = default;
    explicit Registration(std::uint64_t identifier) : m_identifier(identifier) {}
    ~Registration();
    Registration(Registration&& other) noexcept;
    Registration& operator=(Registration&& other) noexcept;
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

private:
    std::uint64_t m_identifier = 0;
};

// SQLite's files of a store, as suffixes of its name: the store itself, the write-ahead log and its index an earlier
// version kept beside it, and its rollback journal.
inline const std::vector<std::string> storeFileSuffixes = {"", "-wal", "-shm", "-journal"};

// Protects the store that SQLite has open as `store` (the name SQLite resolved and keeps its journals beside), and
// the files named after it with each of `storeFileSuffixes`.
Registration add(const std::filesystem::path& store);

// Why nothing may be written under `name` in the open folder `folder` ("it is a file of the open store …"), where
// `file` lies (links followed; absent when nothing does); absent when it may. The file is given apart from the name so
// that what the name held a moment ago, now under another name, is judged as the name's.
std::optional<std::string> refusal(int folder, const std::string& name, const std::optional<FileIdentity>& file);

// Whether `name` in the open folder `folder` is one of the files of the store at `store`, open in this process or
// not.
bool isFileOf(int folder, const std::string& name, const std::filesystem::path& store);

} // namespace OpenStoreFiles

#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The files of the stores this process has open, which no file the program writes may replace: a month image or a
// report saved over the store or its -wal would destroy what the store holds. A file counts as the store's by its name
// in the store's folder, whatever path leads to that folder, and by the file itself, whatever name links to it.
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

// SQLite's files of a store, as suffixes of its name: the store itself, its write-ahead log, the log's index and a
// rollback journal.
inline const std::vector<std::string> storeFileSuffixes = {"", "-wal", "-shm", "-journal"};

// Protects the store file at `store` and the files named after it with each of `storeFileSuffixes`.
Registration add(const std::filesystem::path& store);

// Why nothing may be written to `destination` ("it is a file of the open store …"); absent when it may.
std::optional<std::string> refusal(const std::filesystem::path& destination);

// Whether `destination` is one of the files of the store at `store`, open in this process or not.
bool isFileOf(const std::filesystem::path& destination, const std::filesystem::path& store);

} // namespace OpenStoreFiles

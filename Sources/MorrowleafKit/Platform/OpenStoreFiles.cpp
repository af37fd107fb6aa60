#include "Platform/OpenStoreFiles.h"

#include <mutex>
#include <sys/stat.h>
#include <utility>

namespace {

namespace fs = std::filesystem;

struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const Identity&) const = default;
};

// What a path leads to, links followed.
std::optional<Identity> identity(const fs::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return Identity{status.st_dev, status.st_ino};
}

struct Store {
    std::uint64_t identifier = 0;
    fs::path location;
    // The file as it was opened: it stays the store even when something moves it to another name.
    std::optional<Identity> opened;
};

std::mutex storesMutex;
std::vector<Store> stores;
std::uint64_t lastIdentifier = 0;

fs::path absoluteNormal(const fs::path& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    return (error ? path : absolute).lexically_normal();
}

// A file of the store at `location` (`opened` when it is open) by its name in the store's folder, whatever path leads
// to that folder, or by the file itself, whatever name links to it.
bool isStoreFile(const fs::path& destination, const fs::path& location, const std::optional<Identity>& opened) {
    const fs::path target = absoluteNormal(destination);
    const std::string name = target.filename().string();
    const std::optional<Identity> targetFolder = identity(target.parent_path());
    const std::optional<Identity> targetFile = identity(target);
    if (targetFile && opened == targetFile) {
        return true;
    }
    const fs::path folder = location.parent_path();
    const bool sameFolder = target.parent_path() == folder || (targetFolder && identity(folder) == targetFolder);
    for (const std::string& suffix : OpenStoreFiles::storeFileSuffixes) {
        const std::string storeName = location.filename().string() + suffix;
        if (sameFolder && name == storeName) {
            return true;
        }
        if (targetFile && identity(folder / storeName) == targetFile) {
            return true;
        }
    }
    return false;
}

} // namespace

namespace OpenStoreFiles {

Registration::~Registration() {
    if (m_identifier == 0) {
        return;
    }
    const std::lock_guard lock(storesMutex);
    std::erase_if(stores, [this](const Store& store) { return store.identifier == m_identifier; });
}

Registration::Registration(Registration&& other) noexcept
    : m_identifier(std::exchange(other.m_identifier, std::uint64_t{0})) {}

Registration& Registration::operator=(Registration&& other) noexcept {
    if (this != &other) {
        Registration released(std::move(*this));
        m_identifier = std::exchange(other.m_identifier, std::uint64_t{0});
    }
    return *this;
}

Registration add(const fs::path& store) {
    Store entry;
    entry.location = absoluteNormal(store);
    entry.opened = identity(entry.location);
    const std::lock_guard lock(storesMutex);
    entry.identifier = ++lastIdentifier;
    stores.push_back(entry);
    return Registration(entry.identifier);
}

std::optional<std::string> refusal(const fs::path& destination) {
    const std::lock_guard lock(storesMutex);
    for (const Store& store : stores) {
        if (isStoreFile(destination, store.location, store.opened)) {
            return "it is a file of the open store " + store.location.string();
        }
    }
    return std::nullopt;
}

bool isFileOf(const fs::path& destination, const fs::path& store) {
    const fs::path location = absoluteNormal(store);
    return isStoreFile(destination, location, identity(location));
}

} // namespace OpenStoreFiles

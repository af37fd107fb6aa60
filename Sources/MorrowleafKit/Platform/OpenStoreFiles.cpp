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
    std::vector<std::string> suffixes;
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

Registration add(const fs::path& store, const std::vector<std::string>& suffixes) {
    Store entry;
    entry.location = absoluteNormal(store);
    entry.suffixes = suffixes;
    entry.opened = identity(entry.location);
    const std::lock_guard lock(storesMutex);
    entry.identifier = ++lastIdentifier;
    stores.push_back(entry);
    return Registration(entry.identifier);
}

std::optional<std::string> refusal(const fs::path& destination) {
    const std::lock_guard lock(storesMutex);
    if (stores.empty()) {
        return std::nullopt;
    }
    const fs::path target = absoluteNormal(destination);
    const std::string name = target.filename().string();
    const std::optional<Identity> targetFolder = identity(target.parent_path());
    const std::optional<Identity> targetFile = identity(target);
    for (const Store& store : stores) {
        const std::string reason = "it is a file of the open store " + store.location.string();
        if (targetFile && store.opened == targetFile) {
            return reason;
        }
        const fs::path folder = store.location.parent_path();
        const bool sameFolder = target.parent_path() == folder || (targetFolder && identity(folder) == targetFolder);
        for (const std::string& suffix : store.suffixes) {
            const std::string storeName = store.location.filename().string() + suffix;
            if (sameFolder && name == storeName) {
                return reason;
            }
            if (targetFile && identity(folder / storeName) == targetFile) {
                return reason;
            }
        }
    }
    return std::nullopt;
}

} // namespace OpenStoreFiles

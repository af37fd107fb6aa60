#include "Platform/OpenStoreFiles.h"

#include "Platform/FileDescriptor.h"

#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <utility>

namespace {

namespace fs = std::filesystem;

// The files of one store: the folder SQLite keeps them in, held open so that whatever happens to paths later the same
// folder is meant, and the store file's name there.
struct StoreFiles {
    std::uint64_t identifier = 0;
    fs::path location;
    FileDescriptor folder;
    std::optional<FileIdentity> folderIdentity;
    std::string name;
    // The store file as it was found: it stays the store even when something moves it to another name.
    std::optional<FileIdentity> file;
};

// The kernel's answer to a path: every link resolved where it stands, so that "link/.." is the folder above the
// link's target, as SQLite and every open see it.
std::optional<fs::path> resolved(const fs::path& path) {
    char buffer[PATH_MAX];
    if (::realpath(path.c_str(), buffer) == nullptr) {
        return std::nullopt;
    }
    return fs::path(buffer);
}

// Where the store at `store` keeps its files: the file's own place once it exists, links resolved (SQLite names its
// journals after the resolved file), else its folder resolved and its own name.
std::unique_ptr<StoreFiles> locate(const fs::path& store) {
    auto files = std::make_unique<StoreFiles>();
    files->location = store;
    std::optional<fs::path> place = resolved(store);
    if (!place) {
        const std::optional<fs::path> folder = resolved(store.has_parent_path() ? store.parent_path() : fs::path("."));
        if (!folder) {
            return files;
        }
        place = *folder / store.filename();
    }
    files->name = place->filename().string();
    files->folder.reset(::open(place->parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (files->folder.get() >= 0) {
        files->folderIdentity = FileIdentity::of(files->folder.get());
        files->file = files->folderIdentity ? FileIdentity::at(files->folder.get(), files->name.c_str()) : std::nullopt;
    }
    return files;
}

// Whether `name` in `folder`, where `file` lies, is one of the store's files: by its name in the store's own folder
// (made yet or not), or by the file itself.
bool isStoreFile(const StoreFiles& files, int folder, const std::string& name,
                 const std::optional<FileIdentity>& file) {
    if (!files.folderIdentity) {
        return false;
    }
    if (FileIdentity::of(folder) == files.folderIdentity) {
        for (const std::string& suffix : OpenStoreFiles::storeFileSuffixes) {
            if (name == files.name + suffix) {
                return true;
            }
        }
    }
    if (!file) {
        return false;
    }
    if (file == files.file) {
        return true;
    }
    for (const std::string& suffix : OpenStoreFiles::storeFileSuffixes) {
        if (FileIdentity::at(files.folder.get(), (files.name + suffix).c_str()) == file) {
            return true;
        }
    }
    return false;
}

std::mutex storesMutex;
std::vector<std::unique_ptr<StoreFiles>> stores;
std::uint64_t lastIdentifier = 0;

} // namespace

namespace OpenStoreFiles {

Registration::~Registration() {
    if (m_identifier == 0) {
        return;
    }
    const std::lock_guard lock(storesMutex);
    std::erase_if(stores, [this](const auto& store) { return store->identifier == m_identifier; });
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
    std::unique_ptr<StoreFiles> files = locate(store);
    const std::lock_guard lock(storesMutex);
    files->identifier = ++lastIdentifier;
    const std::uint64_t identifier = files->identifier;
    stores.push_back(std::move(files));
    return Registration(identifier);
}

std::optional<std::string> refusal(int folder, const std::string& name, const std::optional<FileIdentity>& file) {
    const std::lock_guard lock(storesMutex);
    for (const auto& store : stores) {
        if (isStoreFile(*store, folder, name, file)) {
            return "it is a file of the open store " + store->location.string();
        }
    }
    return std::nullopt;
}

bool isFileOf(int folder, const std::string& name, const fs::path& store) {
    return isStoreFile(*locate(store), folder, name, FileIdentity::at(folder, name.c_str()));
}

} // namespace OpenStoreFiles

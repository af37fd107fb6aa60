#include "ModelStoreTestModels.h"
#include "Platform/FileContents.h"
#include "Platform/ModelStore.h"
#include "Platform/Uuid.h"

#include <QTemporaryDir>
#include <algorithm>
#include <cctype>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// Only a regular file of bounded size is read; anything else is refused without waiting on it or reading it whole.
TEST(FileContentsTests, ReadsOnlyARegularFileOfBoundedSize) {
    QTemporaryDir folder;
    const fs::path base = folder.path().toStdString();
    std::ofstream(base / "small") << "small";
    std::ofstream(base / "large") << std::string(2000, 'x');
    ASSERT_EQ(::mkfifo((base / "fifo").c_str(), 0600), 0);
    fs::create_symlink(base / "small", base / "link");
    struct Case {
        fs::path path;
        bool readable;
    };
    for (const Case& item :
         {Case{base / "small", true}, Case{base / "link", true}, Case{base / "large", false},
          Case{base / "fifo", false}, Case{"/dev/zero", false}, Case{base, false}, Case{base / "missing", false}}) {
        SCOPED_TRACE(item.path.string());
        if (item.readable) {
            EXPECT_EQ(FileContents::read(item.path, 1000), "small");
        } else {
            EXPECT_THROW(FileContents::read(item.path, 1000), FileContentsError);
        }
    }
}

// The name is replaced, never written through: a link planted under it goes, and its target, existing or not, is left
// alone; a folder under the name or a missing folder fails and leaves nothing behind.
TEST(FileContentsTests, ReplacesTheNameAndNeverWritesThroughALink) {
    QTemporaryDir folder;
    const fs::path base = folder.path().toStdString();
    fs::create_directories(base / "outside");
    fs::create_directories(base / "output");
    std::ofstream(base / "outside" / "target") << "outside";
    fs::create_symlink(base / "outside" / "target", base / "output" / "planted");
    fs::create_symlink(base / "outside" / "nothing", base / "output" / "dangling");
    fs::create_directories(base / "output" / "folder");
    std::ofstream(base / "output" / "plain") << "old";

    for (const char* name : {"planted", "dangling", "plain", "new"}) {
        SCOPED_TRACE(name);
        FileContents::replace(base / "output" / name, "written");
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(base / "output" / name)));
        EXPECT_EQ(contents(base / "output" / name), "written");
    }
    EXPECT_EQ(contents(base / "outside" / "target"), "outside");
    EXPECT_FALSE(fs::exists(base / "outside" / "nothing"));
    EXPECT_THROW(FileContents::replace(base / "output" / "folder", "written"), FileContentsError);
    EXPECT_THROW(FileContents::replace(base / "missing" / "file", "written"), FileContentsError);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(base / "output")) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"dangling", "folder", "new", "plain", "planted"}));
}

// A file of a store that is open is never replaced: by its name in the store's folder (whatever path leads there, and
// whether or not SQLite has made it yet) or as the file itself under another name. Other names in the folder are
// written, and once the store is closed its names are free again.
TEST(FileContentsTests, NeverReplacesAFileOfAnOpenStore) {
    QTemporaryDir folder;
    const fs::path base = folder.path().toStdString();
    const fs::path store = base / "Store" / "Notes.store";
    fs::create_directories(store.parent_path());
    fs::create_directory_symlink(store.parent_path(), base / "Linked");
    auto container = std::make_unique<ModelContainer>(ModelSchema({1, 0, 0}, {&TestEntry::modelClass()}),
                                                      ModelConfiguration::onDisk("Notes", store));
    container->mainContext().insert(std::make_shared<TestEntry>("kept", 1));
    container->mainContext().save();
    fs::create_hard_link(store, base / "alias");
    fs::create_symlink(store.string() + "-wal", base / "pointer");
    // The kernel takes "Up/lnk/.." to the folder above the link's target, the store's folder's parent.
    fs::create_directories(base / "Up");
    fs::create_directories(base / "Sibling");
    fs::create_directory_symlink(base / "Sibling", base / "Up" / "lnk");

    struct Case {
        const char* name;
        fs::path path;
    };
    for (const Case& item : {
             Case{"the store", store},
             Case{"its log", store.string() + "-wal"},
             Case{"its log's index", store.string() + "-shm"},
             Case{"its journal, not made in WAL mode", store.string() + "-journal"},
             Case{"its log through a linked folder", base / "Linked" / "Notes.store-wal"},
             Case{"the store through a relative path", fs::relative(store)},
             Case{"a hard link to the store", base / "alias"},
             Case{"a link to the log", base / "pointer"},
             Case{"its log through link/..", base / "Up" / "lnk" / ".." / "Store" / "Notes.store-wal"},
         }) {
        SCOPED_TRACE(item.name);
        const bool existed = fs::exists(item.path);
        const std::string before = existed ? contents(item.path) : std::string();
        try {
            FileContents::replace(item.path, "image");
            ADD_FAILURE() << "written";
        } catch (const FileContentsError& error) {
            EXPECT_NE(error.reason().find("it is a file of the open store"), std::string::npos) << error.reason();
        }
        EXPECT_EQ(fs::exists(item.path), existed);
        EXPECT_TRUE(!existed || contents(item.path) == before);
    }
    EXPECT_EQ(container->mainContext().fetch<TestEntry>().size(), 1u);

    FileContents::replace(store.parent_path() / "Notes.store.png", "image");
    EXPECT_EQ(contents(store.parent_path() / "Notes.store.png"), "image");
    // Moved to another name while open, the store is still known by the file itself.
    fs::rename(store, base / "moved.png");
    EXPECT_THROW(FileContents::replace(base / "moved.png", "image"), FileContentsError);
    fs::rename(base / "moved.png", store);
    container.reset();
    FileContents::replace(store.string() + "-journal", "image");
    EXPECT_EQ(contents(store.string() + "-journal"), "image");
}

// A killed write leaves its temporary name; the next write to the folder removes it, but not a name a live write holds
// (its file locked) nor a name of anything else.
TEST(FileContentsTests, TheNextWriteRemovesTemporaryNamesOfKilledWrites) {
    QTemporaryDir folder;
    const fs::path base = folder.path().toStdString();
    const std::string uuid = Uuid::random().uuidString();
    std::string lowerCase = uuid;
    std::transform(lowerCase.begin(), lowerCase.end(), lowerCase.begin(), [](char character) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    });
    const std::vector<std::string> stale = {".report.json." + uuid + ".tmp",
                                            ".2026-09_0a1b2c3d.png." + Uuid::random().uuidString() + ".tmp"};
    const std::string live = ".month.png." + Uuid::random().uuidString() + ".tmp";
    const std::vector<std::string> others = {".notes." + lowerCase + ".tmp", ".notes.tmp", "notes." + uuid + ".tmp",
                                             ".." + uuid + ".tmp"};
    for (const std::string& name : stale) {
        std::ofstream(base / name) << "part";
    }
    for (const std::string& name : others) {
        std::ofstream(base / name) << "other";
    }
    std::ofstream(base / live) << "part";
    const int held = ::open((base / live).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    FileContents::replace(base / "report.json", "report");
    ::close(held);

    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(base)) {
        names.push_back(entry.path().filename().string());
    }
    std::vector<std::string> expected = others;
    expected.push_back(live);
    expected.push_back("report.json");
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
}

} // namespace

#include "Platform/FileContents.h"

#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/stat.h>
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

} // namespace

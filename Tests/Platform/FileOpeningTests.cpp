#include "Platform/FileDescriptor.h"
#include "Platform/FileOpening.h"
#include "Support/FileBytes.h"
#include "Support/ListeningSocket.h"

#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// Named, so that its helpers meet no other file's in a batch.
namespace FileOpeningTests {

namespace fs = std::filesystem;

std::string contents(int descriptor) {
    std::string bytes;
    char buffer[256];
    ssize_t count = 0;
    while ((count = ::read(descriptor, buffer, sizeof buffer)) > 0) {
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    return bytes;
}

// Each case opens "name" in a fresh folder. A FIFO opened to read would wait for a writer that never comes, and a
// device would be opened for real: neither may be.
TEST(FileOpeningTests, OpensOnlyARegularFileOrAFolderToReadAndSaysWhatItRefused) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& folder)> make;
        int flags;
        // 0 when it opens.
        int error;
        // What the refusal says it is; absent when nothing was refused.
        std::optional<std::string> refusedKind;
        // What the opened file reads, or what a new one holds; absent for a folder.
        std::optional<std::string> bytes;
    };
    ListeningSocket socket;
    const auto regularFile = [](const fs::path& folder) { writeFileBytes(folder / "name", "bytes"); };
    const auto fifo = [](const fs::path& folder) { ASSERT_EQ(::mkfifo((folder / "name").c_str(), 0600), 0); };
    const auto linkTo = [](const char* target, const std::function<void(const fs::path&)>& make = {}) {
        return [target, make](const fs::path& folder) {
            fs::create_directory(folder / "elsewhere");
            if (make) {
                make(folder / "elsewhere");
            }
            fs::create_symlink(target, folder / "name");
        };
    };
    const Case cases[] = {
        {"a regular file", regularFile, O_RDONLY, 0, std::nullopt, "bytes"},
        {"a link to a regular file", linkTo("elsewhere/name", regularFile), O_RDONLY, 0, std::nullopt, "bytes"},
        {"a link to a regular file under O_NOFOLLOW", linkTo("elsewhere/name", regularFile), O_RDONLY | O_NOFOLLOW,
         ELOOP, std::nullopt, std::nullopt},
        {"a FIFO", fifo, O_RDONLY, ENXIO, "a FIFO", std::nullopt},
        {"a link to a FIFO", linkTo("elsewhere/name", fifo), O_RDWR | O_CREAT, ENXIO, "a FIFO", std::nullopt},
        {"a link to a FIFO under O_NOFOLLOW", linkTo("elsewhere/name", fifo), O_RDONLY | O_NOFOLLOW, ELOOP, "a FIFO",
         std::nullopt},
        {"a socket", [&socket](const fs::path& folder) { ASSERT_TRUE(socket.listenAt(folder / "name")); }, O_RDWR,
         ENXIO, "a socket", std::nullopt},
        {"a link to the null device", linkTo("/dev/null"), O_RDONLY, ENXIO, "a character device", std::nullopt},
        {"a folder to read", [](const fs::path& folder) { fs::create_directory(folder / "name"); }, O_RDONLY, 0,
         std::nullopt, std::nullopt},
        {"a folder to write", [](const fs::path& folder) { fs::create_directory(folder / "name"); }, O_RDWR, EISDIR,
         "a folder", std::nullopt},
        {"nothing", [](const fs::path&) {}, O_RDWR, ENOENT, std::nullopt, std::nullopt},
        {"nothing, to make", [](const fs::path&) {}, O_RDWR | O_CREAT, 0, std::nullopt, ""},
        {"a regular file, to make anew", regularFile, O_RDWR | O_CREAT | O_EXCL, EEXIST, std::nullopt, std::nullopt},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        QTemporaryDir temporary;
        const fs::path folder = temporary.path().toStdString();
        item.make(folder);
        FileOpening::takeRefusal();

        const FileDescriptor opened(FileOpening::openRegular((folder / "name").c_str(), item.flags | O_CLOEXEC, 0600));
        const int error = errno;
        const std::optional<FileOpening::Refusal> refusal = FileOpening::takeRefusal();
        EXPECT_EQ(refusal ? std::optional<std::string>(refusal->kind) : std::nullopt, item.refusedKind);
        if (item.error != 0) {
            EXPECT_LT(opened.get(), 0);
            EXPECT_EQ(error, item.error) << std::strerror(error);
            continue;
        }
        ASSERT_GE(opened.get(), 0) << std::strerror(error);
        struct stat status {};
        ASSERT_EQ(::fstat(opened.get(), &status), 0);
        EXPECT_EQ(S_ISREG(status.st_mode), item.bytes.has_value());
        if (item.bytes) {
            EXPECT_EQ(contents(opened.get()), *item.bytes);
        }
    }
    // A link with nothing at its end has the file made there, as open(2) would make it.
    QTemporaryDir temporary;
    const fs::path folder = temporary.path().toStdString();
    linkTo("elsewhere/made")(folder);
    const FileDescriptor made(FileOpening::openRegular((folder / "name").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_GE(made.get(), 0);
    EXPECT_TRUE(fs::is_symlink(folder / "name"));
    EXPECT_TRUE(fs::is_regular_file(folder / "elsewhere" / "made"));
}

} // namespace FileOpeningTests

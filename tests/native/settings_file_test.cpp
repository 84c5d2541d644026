/*
 * Tests LoadSettings and SaveSettings on real files in a temporary directory that each test gets
 * for itself. Some tests write raw bytes and load them, others save and read the raw bytes back,
 * so each side is also checked without the other. Failures are provoked with missing directories,
 * overlong paths and a full device.
 */
#include "settings/settings_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

class SettingsFile : public ::testing::Test {
   protected:
    void SetUp() override {
        // Process id and test name together keep tests that run in parallel out of each other's
        // directories.
        root_ = fs::temp_directory_path() / ("quarvelton-settings-" + std::to_string(getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_);
        directory_ = root_.string() + "/";
    }
    void TearDown() override { fs::remove_all(root_); }

    void WriteFile(const std::string& bytes) {
        std::ofstream(root_ / kSettingsFileName, std::ios::binary) << bytes;
    }
    std::string ReadFile(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path root_;
    std::string directory_;
};

TEST_F(SettingsFile, LoadsTheLeadingInteger) {
    constexpr int32_t kBefore = 42;  // what "keeps the previous mode" shows as
    // Leading white space and one sign are accepted, then digits up to the first other character.
    // The sign must touch a digit, so "- 3" holds no number and the previous mode stays.
    const struct {
        const char* content;
        int32_t mode;
    } cases[] = {
        {"3", 3},
        {" 12\r\n", 12},
        {"-1\n", -1},
        {"4abc", 4},
        {"+5", 5},
        {"\t\r\n 0007 8", 7},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"2147483648", INT32_MAX},  // beyond the range: saturates, still no mode
        {"-99999999999999999999999", INT32_MIN},
        {"", kBefore},
        {"abc", kBefore},
        {"-", kBefore},
        {"- 3", kBefore},
        {"x3", kBefore},
    };
    for (const auto& c : cases) {
        WriteFile(c.content);
        EXPECT_EQ(LoadSettings(directory_.c_str(), static_cast<ExtractMode>(kBefore)), c.mode)
            << "file \"" << c.content << "\"";
    }
}

TEST_F(SettingsFile, MissingOrUnreachableFileLoadsRed) {
    const std::string tooLong = directory_ + std::string(300, 'd') + "/";
    for (const std::string& directory : {directory_, directory_ + "absent/", tooLong}) {
        // Magenta is passed as the previous mode, but an unopened file gives Red; only a file that
        // opens without a number keeps the previous mode.
        EXPECT_EQ(LoadSettings(directory.c_str(), Magenta), Red) << directory;
    }
}

TEST_F(SettingsFile, SaveWritesTheModeAndLoadReadsItBack) {
    // INT32_MAX is one character shorter than INT32_MIN before it, so the exact comparison would
    // also catch old bytes left at the end.
    for (int32_t mode : {5, 0, -1, INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(SaveSettings(directory_.c_str(), static_cast<ExtractMode>(mode)), 1);
        EXPECT_EQ(ReadFile(root_ / kSettingsFileName), std::to_string(mode) + "\n");
        EXPECT_EQ(LoadSettings(directory_.c_str(), Red), mode);
    }
}

TEST_F(SettingsFile, DirectoryWithoutSeparatorRunsOnIntoTheName) {
    fs::create_directories(root_ / "host");
    EXPECT_EQ(SaveSettings((root_ / "host").string().c_str(), Blue), 1);
    EXPECT_EQ(ReadFile(root_ / "hostquarvelton.dat"), "2\n");
}

TEST_F(SettingsFile, SaveReportsFailures) {
    // A regular file where a directory should be: the open fails, even as root.
    std::ofstream(root_ / "plain") << "x";
    // A settings file that is the full device: the open works, the data cannot be written.
    fs::create_directories(root_ / "full");
    fs::create_symlink("/dev/full", root_ / "full" / kSettingsFileName);
    // The third directory makes 242 + 14 + 1 = 257 bytes against a buffer of 256. It has no slash,
    // so its parent exists and only the length can make the save fail.
    const std::string cases[] = {
        directory_ + "plain/",
        directory_ + "absent/",
        directory_ + std::string(242 - directory_.size(), 'd'),  // one byte too long for the path
        directory_ + "full/",
    };
    for (const std::string& directory : cases) {
        EXPECT_EQ(SaveSettings(directory.c_str(), Yellow), 0) << directory;
    }
}

TEST_F(SettingsFile, LongestDirectoryThatFits) {
    // 241 bytes of directory + 14 of name + NUL fill the path buffer exactly.
    std::string directory = directory_ + std::string(241 - directory_.size() - 1, 'd') + "/";
    // Guards the arithmetic above: a shorter directory would still pass the checks below without
    // reaching the limit.
    ASSERT_EQ(directory.size(), 241u);
    fs::create_directories(directory);
    EXPECT_EQ(SaveSettings(directory.c_str(), Cyan), 1);
    EXPECT_EQ(LoadSettings(directory.c_str(), Red), Cyan);
}

}  // namespace

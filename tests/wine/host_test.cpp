// quarvelton-host.exe run as a user runs it: over real image files, with the
// real module, and over the ways a run can fail.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <functional>
#include <string>
#include <vector>

#include "extract/extract_pixels.h"
#include "resources/control_ids.h"
#include "tests/common/all_colours.h"
#include "tests/common/worked_values.h"
#include "tests/wine/wine_test_support.h"

namespace {

struct HostRun {
    DWORD exitCode = 0;
    std::string out, err;
};

std::string ReadWholeFile(const std::string& path) {
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) return "";
    std::string bytes;
    for (int ch; (ch = fgetc(file)) != EOF;) bytes += static_cast<char>(ch);
    fclose(file);
    return bytes;
}

// The file's size, looked up without opening it (an open file could not be
// replaced); -1 when there is none.
int64_t SizeOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
    return (int64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

class Host : public ::testing::Test {
   protected:
    // Runs the host to its end; `whileRunning` is called with its process once it has started.
    HostRun RunHost(const std::string& arguments, const std::function<void(HANDLE)>& whileRunning = {}) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        const std::string outPath = work_ + "stdout.txt", errPath = work_ + "stderr.txt";
        HANDLE out = CreateFileA(outPath.c_str(), GENERIC_WRITE, 0, &inherit, CREATE_ALWAYS, 0, nullptr);
        HANDLE err = CreateFileA(errPath.c_str(), GENERIC_WRITE, 0, &inherit, CREATE_ALWAYS, 0, nullptr);
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = out;
        startup.hStdError = err;
        PROCESS_INFORMATION process{};
        std::string commandLine = "\"" + WindowsPathFromEnvironment("QUARVELTON_HOST") + "\" " + arguments;
        HostRun run;
        if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
            ADD_FAILURE() << "cannot start the host: error " << GetLastError();
        } else {
            if (whileRunning) whileRunning(process.hProcess);
            WaitForSingleObject(process.hProcess, 60000);
            GetExitCodeProcess(process.hProcess, &run.exitCode);
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        }
        CloseHandle(out);
        CloseHandle(err);
        run.out = ReadWholeFile(outPath);
        run.err = ReadWholeFile(errPath);
        return run;
    }

    // A small image holding the worked pixels and a spread of other colours.
    std::vector<uint8_t> SampleRgb(int* width, int* height) {
        *width = 7;
        *height = 5;
        std::vector<uint8_t> rgb;
        for (const WorkedPixel& p : kWorkedPixels) rgb.insert(rgb.end(), {p.in.r, p.in.g, p.in.b});
        for (uint32_t i = 0; rgb.size() < size_t{3} * *width * *height; ++i) {
            const uint32_t colour = i * 0x9E3779B1u;
            rgb.insert(rgb.end(), {uint8_t(colour >> 8), uint8_t(colour >> 16), uint8_t(colour >> 24)});
        }
        return rgb;
    }

    // The reference result for `mode` on an image, as red, green, blue bytes.
    static std::vector<uint8_t> Expected(std::vector<uint8_t> rgb, int mode) {
        for (size_t i = 0; i < rgb.size(); i += 3) std::swap(rgb[i], rgb[i + 2]);
        ExtractPixelsScalar(static_cast<ExtractMode>(mode), rgb.data(), rgb.size() / 3);
        for (size_t i = 0; i < rgb.size(); i += 3) std::swap(rgb[i], rgb[i + 2]);
        return rgb;
    }

    static std::vector<uint8_t> Load(const std::string& path, int* width, int* height) {
        int channels;
        uint8_t* pixels = stbi_load(path.c_str(), width, height, &channels, 3);
        if (!pixels) return {};
        std::vector<uint8_t> rgb(pixels, pixels + size_t{3} * *width * *height);
        stbi_image_free(pixels);
        return rgb;
    }

    std::string work_ = NewSettingsDirectory();
    std::string settings_ = NewSettingsDirectory();
};

TEST_F(Host, EveryModeOverPngBmpAndJpegMatchesTheReference) {
    int width, height;
    const std::vector<uint8_t> sample = SampleRgb(&width, &height);
    ASSERT_TRUE(stbi_write_png((work_ + "in.png").c_str(), width, height, 3, sample.data(), width * 3));
    ASSERT_TRUE(stbi_write_bmp((work_ + "in.bmp").c_str(), width, height, 3, sample.data()));
    ASSERT_TRUE(stbi_write_jpg((work_ + "in.jpg").c_str(), width, height, 3, sample.data(), 90));
    const char* const modes[] = {"red", "green", "blue", "cyan", "magenta", "yellow", "5"};
    const int modeValues[] = {0, 1, 2, 3, 4, 5, 5};
    for (const char* input : {"in.png", "in.bmp", "in.jpg"}) {
        int w, h;
        const std::vector<uint8_t> decoded = Load(work_ + input, &w, &h);
        for (size_t i = 0; i < std::size(modes); ++i) {
            for (const char* output : {"out.png", "out.BMP"}) {
                const HostRun run = RunHost("run " + work_ + input + " " + work_ + output + " --dir " + settings_ +
                                            " --mode " + modes[i]);
                ASSERT_EQ(run.exitCode, 0u) << run.err;
                const std::vector<uint8_t> result = Load(work_ + output, &w, &h);
                EXPECT_EQ(result, Expected(decoded, modeValues[i])) << input << " -> " << output << " " << modes[i];
            }
        }
    }
}

TEST_F(Host, ModeOptionWritesTheSettingsFileTheModuleReads) {
    int width, height;
    const std::vector<uint8_t> sample = SampleRgb(&width, &height);
    ASSERT_TRUE(stbi_write_png((work_ + "in.png").c_str(), width, height, 3, sample.data(), width * 3));
    const std::string run = "run " + work_ + "in.png " + work_ + "out.png --dir " + settings_;

    ASSERT_EQ(RunHost(run + " --mode yellow").exitCode, 0u);
    EXPECT_EQ(ReadSettingsFile(settings_), "5\r\n");
    WriteSettingsFile(settings_, "4");  // as if chosen in the dialog
    ASSERT_EQ(RunHost(run).exitCode, 0u);
    EXPECT_EQ(Load(work_ + "out.png", &width, &height), Expected(sample, 4));
    // A settings directory without its final separator gets one.
    settings_.pop_back();
    ASSERT_EQ(RunHost(run + " --dir " + settings_ + " --mode 1").exitCode, 0u);
    EXPECT_EQ(ReadSettingsFile(settings_ + "\\"), "1\r\n");
}

TEST_F(Host, TitleIsPrintedInCodePage932) {
    const HostRun run = RunHost("title");
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.out, std::string(kExpectedTitle) + " (1, 10)\n");
}

TEST_F(Host, OptionsOpensTheModulesDialogAndReportsTheChoice) {
    const HostRun run = RunHost("options --dir " + settings_, [](HANDLE) {
        HWND dialog = nullptr;
        for (int i = 0; i < 1000 && dialog == nullptr; ++i, Sleep(10)) {
            dialog = FindWindowA("#32770", kExpectedTitle);
        }
        ASSERT_NE(dialog, nullptr) << "no dialog";
        SendMessageA(GetDlgItem(dialog, FIRST_MODE_BUTTON_ID + Yellow), BM_CLICK, 0, 0);
        SendMessageA(GetDlgItem(dialog, OK_BUTTON_ID), BM_CLICK, 0, 0);
    });
    EXPECT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_EQ(run.out, "mode: yellow (5)\n");
    EXPECT_EQ(ReadSettingsFile(settings_), "5\r\n");
}

TEST_F(Host, AnExistingOutputIsOnlyEverTheOldFileOrTheNewOne) {
    // Large enough that writing it takes a while, so that a file written in
    // place would be seen half done.
    const int width = 3000, height = 3000;
    std::vector<uint8_t> rgb(size_t{3} * width * height);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 7 + i / 4099);
    ASSERT_TRUE(stbi_write_bmp((work_ + "in.bmp").c_str(), width, height, 3, rgb.data()));
    const std::string out = work_ + "out.bmp";
    {
        FILE* old = fopen(out.c_str(), "wb");
        ASSERT_NE(old, nullptr);
        fputs("the old file", old);
        fclose(old);
    }
    const int64_t before = SizeOf(out);
    std::vector<int64_t> seen;  // every size OUT was seen with, in order
    const HostRun run = RunHost("run " + work_ + "in.bmp " + out + " --dir " + settings_, [&](HANDLE process) {
        while (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) {
            const int64_t now = SizeOf(out);
            if (seen.empty() || seen.back() != now) seen.push_back(now);
        }
    });
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    const int64_t after = SizeOf(out);
    EXPECT_GT(after, int64_t{3} * width * height);
    // Written in place, the file would be seen growing from nothing.
    for (int64_t size : seen) EXPECT_TRUE(size == before || size == after) << "OUT was seen with " << size << " bytes";
}

TEST_F(Host, FailuresGiveOneLineAndNoOutputFile) {
    WriteSettingsFile(work_, "not an image");  // quarvelton.dat doubles as a file that is no image
    int width, height;
    const std::vector<uint8_t> sample = SampleRgb(&width, &height);
    ASSERT_TRUE(stbi_write_png((work_ + "in.png").c_str(), width, height, 3, sample.data(), width * 3));
    const std::string in = work_ + "in.png", out = work_ + "out.png";
    const struct {
        std::string arguments, message;
    } cases[] = {
        {"run " + work_ + "missing.png " + out, "cannot open " + work_ + "missing.png"},
        {"run " + work_ + "quarvelton.dat " + out, "as a PNG, BMP or JPEG image"},
        {"run " + in + " " + work_ + "out.gif", "unknown output format"},
        {"run " + in + " " + out + " --module " + work_ + "absent.dll", "cannot load module"},
        {"run " + in + " " + out + " --module kernel32.dll", "has no FilterGetTitle export"},
        {"run " + in + " " + out + " --module " + WindowsPathFromEnvironment("QUARVELTON_FAILING_MODULE"),
         "FilterProc returned 0"},
        {"run " + in + " " + out + " --mode purple", "unknown mode purple"},
        {"run " + in, "run needs IN and OUT"},
    };
    for (const auto& c : cases) {
        const HostRun run = RunHost(c.arguments + " --dir " + settings_);
        EXPECT_NE(run.exitCode, 0u) << c.arguments;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.arguments << "\n" << run.err;
        EXPECT_EQ(run.err.rfind("quarvelton-host: ", 0), 0u) << run.err;
        EXPECT_FALSE(Exists(out)) << c.arguments;
        EXPECT_FALSE(Exists(out + ".partial")) << c.arguments;
        EXPECT_FALSE(Exists(work_ + "out.gif")) << c.arguments;
    }
}

}  // namespace

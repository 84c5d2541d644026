// quarvelton-host.exe run as a user runs it: over real image files, with the
// real module, with any file name, many files and many runs at once, and over
// the ways a run can fail.
#include <gtest/gtest.h>
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "extract/extract_mode.h"
#include "extract/extract_pixels.h"
#include "resources/control_ids.h"
#include "tests/common/all_colours.h"
#include "tests/common/worked_values.h"
#include "tests/wine/wine_test_support.h"

namespace {

// What a finished run left behind. Start launches the process and sends its two output streams to
// files, Finish waits for it and fills this struct from the exit code and those files, and RunHost
// joins the two steps for tests that run one process at a time.
struct HostRun {
    DWORD exitCode = 0;
    std::string out, err;  // UTF-8, as the host writes to a file
};

// The first call only measures and the second converts into a string of that size. The length is
// passed explicitly, so no terminator is counted, and an empty string gives an empty result. Sizes
// differ between the two forms: "caf\xC3\xA9" is five bytes but four wide characters, and the four
// bytes of an emoji become a surrogate pair.
std::wstring Wide(const std::string& utf8) {
    std::wstring wide(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                        static_cast<int>(wide.size()));
    return wide;
}

// Returns the empty string for a file that cannot be opened as well as for an empty one, so a test
// that must tell the two apart also asks Exists. Sharing for reading and writing lets the open
// succeed beside another handle that is still writing, as long as that handle shares too.
std::string ReadWholeFile(const std::string& utf8Path) {
    HANDLE file = CreateFileW(Wide(utf8Path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "";
    std::string bytes(GetFileSize(file, nullptr), '\0');
    DWORD read = 0;
    if (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) read = 0;
    CloseHandle(file);
    // Cuts the buffer to what was really read; after a failed read that is nothing, so no filler
    // zeros are returned as if they were file contents.
    bytes.resize(read);
    return bytes;
}

// `text` with every `from` made `to`.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    // The search goes on after the inserted text, so a `to` that itself contains `from` is not
    // replaced again and the loop ends. With "{D}" made "C:\\t\\", "run {D}a {D}b" becomes "run
    // C:\\t\\a C:\\t\\b".
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
    return text;
}

// True for folders as well as files; tests use it on both, for example to see that a refused --dir
// or an --out-dir without any input was not created.
bool Exists(const std::string& utf8Path) { return GetFileAttributesW(Wide(utf8Path).c_str()) != INVALID_FILE_ATTRIBUTES; }

// The file's size, looked up without opening it (an open file could not be
// replaced); -1 when there is none.
int64_t SizeOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data)) return -1;
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // A high half of 1 and a low half of 5 give 4294967301.
    return (int64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
}

// Names in `directory` that start with `prefix`: leftovers such as OUT.partial-*.
std::vector<std::string> FilesStartingWith(const std::string& directory, const std::string& prefix) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(Wide(directory + prefix + "*").c_str(), &found);
    // A folder that does not exist gives the same empty list as one without a match, so callers
    // may ask about subfolders that a case never made.
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        // A UTF-16 unit needs at most three bytes in UTF-8, so four for each of the MAX_PATH units
        // hold the longest name and its terminator. The length of -1 below makes the call convert
        // that terminator too.
        char name[MAX_PATH * 4];
        WideCharToMultiByte(CP_UTF8, 0, found.cFileName, -1, name, sizeof name, nullptr, nullptr);
        // The pattern also matches names the prefix only nearly starts ("out.png.*" finds "out.png").
        const std::string found8 = name;
        // An empty prefix asks for all names in the folder, and the search then also returns "."
        // and "..". Without leaving them out, an empty folder would look as if something had been
        // left in it. The prefix is compared byte for byte, so unlike the search it minds upper
        // and lower case.
        if (found8 != "." && found8 != ".." && found8.rfind(prefix, 0) == 0) names.push_back(found8);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

// A run between Start and Finish. It holds three open handles that Finish closes, so each Started
// must be handed to Finish once. A null process means the launch failed; the output files may
// still be open then. Keeping this apart from HostRun lets a test have several runs going at once.
struct Started {
    HANDLE process = nullptr, out = nullptr, err = nullptr;
    std::string outPath, errPath;
};

// Common ground of the tests. GoogleTest builds a new fixture object for each test, so each starts
// with two new folders, and files of one test are not seen by another.
class Host : public ::testing::Test {
   protected:
    // Starts the host with `arguments` (UTF-8), its output going to files of
    // the test's own; with `temporaryFolder`, that is its TMP and TEMP.
    Started Start(const std::string& arguments, const std::string& temporaryFolder = "") {
        // Counts over the whole test process, not per fixture, so runs that overlap within one
        // test write to files of different names.
        static int runs = 0;
        ++runs;
        Started started;
        // The TRUE makes the two file handles inheritable. The child gets them only because
        // CreateProcessW below is also told to pass on inheritable handles; both are needed for
        // its output to arrive in the files.
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        started.outPath = work_ + "stdout-" + std::to_string(runs) + ".txt";
        started.errPath = work_ + "stderr-" + std::to_string(runs) + ".txt";
        // Opened with no sharing, so nobody can open the file again until this handle and the
        // child's inherited copy are closed. That is why Finish first waits for the process, then
        // closes the handles, and reads last.
        started.out = CreateFileA(started.outPath.c_str(), GENERIC_WRITE, 0, &inherit, CREATE_ALWAYS, 0, nullptr);
        started.err = CreateFileA(started.errPath.c_str(), GENERIC_WRITE, 0, &inherit, CREATE_ALWAYS, 0, nullptr);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = started.out;
        startup.hStdError = started.err;
        PROCESS_INFORMATION process{};
        // The program path is quoted here, while the arguments are passed on as written, so a test
        // whose file names hold spaces must put the quotes in itself. No separate application name
        // is given, which makes Windows take the program from this first quoted part.
        std::wstring commandLine = L"\"" + Wide(WindowsPathFromEnvironment("QUARVELTON_HOST")) + L"\" " + Wide(arguments);
        // Stays empty unless a temporary folder is asked for; a null block is then passed and the
        // child inherits this process's environment unchanged.
        std::wstring environment;
        if (!temporaryFolder.empty()) {
            // An environment block is a row of NAME=value strings, each ended by its own null:
            // TMP=folder, null, TEMP=folder, null, and then the inherited ones.
            for (const char* name : {"TMP", "TEMP"}) environment += Wide(name) + L"=" + Wide(temporaryFolder) + L'\0';
            wchar_t* inherited = GetEnvironmentStringsW();
            // Steps from one string to the next by its length plus its null; an empty string marks
            // the end of the block.
            for (const wchar_t* at = inherited; *at != L'\0'; at += wcslen(at) + 1) {
                // The old TMP and TEMP are dropped, or the block would hold two values for one
                // name. The names are compared without regard to case, as Windows treats them, and
                // with their "=", so that a variable such as TMPDIR is kept.
                if (_wcsnicmp(at, L"TMP=", 4) != 0 && _wcsnicmp(at, L"TEMP=", 5) != 0) environment += std::wstring(at) + L'\0';
            }
            FreeEnvironmentStringsW(inherited);
            // The second null in a row, which ends the whole block.
            environment += L'\0';
        }
        // The command line is passed through data() because CreateProcessW may write into that
        // buffer and must not get a constant. CREATE_UNICODE_ENVIRONMENT is needed because the
        // block is built from wide characters; without it the block would be read as 8-bit text.
        if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                            environment.empty() ? nullptr : environment.data(), nullptr, &startup, &process)) {
            // Records the failure but does not leave the test. The process stays null, so RunHost
            // skips its callback and Finish skips the wait, and both still run to the point where
            // the files are closed.
            ADD_FAILURE() << "cannot start the host: error " << GetLastError();
            return started;
        }
        // Nothing here uses the main thread's handle, and Finish knows only the process, so it is
        // closed at once.
        CloseHandle(process.hThread);
        started.process = process.hProcess;
        return started;
    }

    // Ends a run in a fixed order: wait, take the exit code, close the handles, read the files.
    // The code must be fetched after the wait, since a process that is still running reports
    // STILL_ACTIVE instead. When the process never started, exitCode keeps its 0, but Start has
    // already failed the test.
    HostRun Finish(Started started) {
        HostRun run;
        if (started.process != nullptr) {
            if (WaitForSingleObject(started.process, 120000) == WAIT_TIMEOUT) {
                ADD_FAILURE() << "the host did not finish in 2 minutes";
                // A hung host is ended so that it does not hold its files open for the rest of the
                // tests. Its exit code becomes 99, which the checks for 0 or 1 also catch.
                // TerminateProcess returns before the process is gone, hence the second wait.
                TerminateProcess(started.process, 99);
                WaitForSingleObject(started.process, 10000);
            }
            GetExitCodeProcess(started.process, &run.exitCode);
            CloseHandle(started.process);
        }
        // Must come before the reads: the files were opened without sharing, and ReadWholeFile
        // would get "" while these handles are open.
        CloseHandle(started.out);
        CloseHandle(started.err);
        run.out = ReadWholeFile(started.outPath);
        run.err = ReadWholeFile(started.errPath);
        return run;
    }

    // Runs the host to its end; `whileRunning` is called with its process once it has started.
    HostRun RunHost(const std::string& arguments, const std::function<void(HANDLE)>& whileRunning = {},
                    const std::string& temporaryFolder = "") {
        Started started = Start(arguments, temporaryFolder);
        // The callback runs on this thread, and Finish starts to count its two minutes only after
        // it returns. A failed ASSERT inside a callback leaves just the callback, so the process
        // is still waited for and its handles are closed.
        if (whileRunning && started.process != nullptr) whileRunning(started.process);
        return Finish(started);
    }

    // A small image holding the worked pixels and a spread of other colours.
    std::vector<uint8_t> SampleRgb(int* width, int* height, int channels = 3) {
        *width = 7;
        *height = 5;
        // The bytes are collected pixel by pixel, without padding between rows, in the order that
        // stb's writers expect.
        std::vector<uint8_t> pixels;
        auto add = [&](uint8_t r, uint8_t g, uint8_t b) {
            pixels.insert(pixels.end(), {r, g, b});
            // The size is taken after three colour bytes were added, so it runs 3, 7, 11 and so
            // on, and the alphas are 87, 203, 63 and so on. The step of 116 repeats only after 64
            // pixels, and the image has 35. Each alpha is an odd number, so none is 0.
            if (channels == 4) pixels.push_back(static_cast<uint8_t>(pixels.size() * 29));  // every alpha differs
        };
        for (const WorkedPixel& p : kWorkedPixels) add(p.in.r, p.in.g, p.in.b);
        // Fills up to 7 x 5 pixels after the worked ones, counted in bytes: 105 for three channels
        // and 140 for four. The first added colour is black, as i is 0; the second takes its bytes
        // from 0x9E3779B1 and is red 0x79, green 0x37, blue 0x9E.
        for (uint32_t i = 0; pixels.size() < size_t{1} * channels * *width * *height; ++i) {
            const uint32_t colour = i * 0x9E3779B1u;
            add(uint8_t(colour >> 8), uint8_t(colour >> 16), uint8_t(colour >> 24));
        }
        return pixels;
    }

    // The reference result for `mode` on red, green, blue (and alpha) bytes: alpha stays.
    static std::vector<uint8_t> Expected(std::vector<uint8_t> pixels, int mode, int channels = 3) {
        // Works on its own copy, as the pixels come by value, and steps by the channel count. With
        // four channels the fourth byte of a pixel is neither read nor written, which is how alpha
        // stays.
        for (size_t i = 0; i < pixels.size(); i += channels) {
            // ExtractPixelsScalar gets its pixel as blue, green, red, while the tests keep red
            // first, so the bytes are swapped on the way in and again on the way out.
            uint8_t bgr[3] = {pixels[i + 2], pixels[i + 1], pixels[i]};
            ExtractPixelsScalar(static_cast<ExtractMode>(mode), bgr, 1);
            pixels[i] = bgr[2];
            pixels[i + 1] = bgr[1];
            pixels[i + 2] = bgr[0];
        }
        return pixels;
    }

    // Decoded by stb, independently of the host's codecs.
    static std::vector<uint8_t> Load(const std::string& path, int* width, int* height, int channels = 3) {
        const std::string bytes = ReadWholeFile(path);
        int inFile;
        // stb converts to the number of channels asked for, whatever the file holds: a palette PNG
        // comes back as plain colours, and an image without alpha read with four channels gets 255
        // there.
        uint8_t* pixels = stbi_load_from_memory(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                static_cast<int>(bytes.size()), width, height, &inFile, channels);
        // An undecodable file gives an empty vector, which differs from the pixels of a real
        // image, so comparisons fail by themselves. A caller should not count on width and height
        // in that case.
        if (!pixels) return {};
        std::vector<uint8_t> result(pixels, pixels + size_t{1} * channels * *width * *height);
        stbi_image_free(pixels);
        return result;
    }

    // Copies `from` to a name of any characters (UTF-8).
    static void CopyTo(const std::string& from, const std::string& to) {
        // The FALSE lets the copy replace a file that is already there. ASSERT_TRUE leaves only
        // this function when it fails; the calling test goes on with a recorded failure.
        ASSERT_TRUE(CopyFileW(Wide(from).c_str(), Wide(to).c_str(), FALSE)) << to;
    }

    // The file as the host's own decoder reads it, written as PNG: run with a
    // mode outside 0..5, which leaves the image alone.
    std::vector<uint8_t> AsTheHostDecodesIt(const std::string& path, int* width, int* height) {
        // A settings folder of its own, because writing "12" into settings_ would change the mode
        // that the calling test's later runs find there.
        const std::string keep = NewSettingsDirectory();
        WriteSettingsFile(keep, "12");
        const HostRun run = RunHost("run \"" + path + "\" " + work_ + "decoded.png --dir " + keep);
        // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_EQ(run.exitCode, 0u) << run.err;
        return Load(work_ + "decoded.png", width, height);
    }

    // Inputs and outputs of the test. The path ends with a separator, so names are simply appended
    // to it.
    std::string work_ = NewSettingsDirectory();
    // Kept apart from work_, so that a test can tell what a run saved from what it wrote, and can
    // pass a --dir that holds just the mode it put there.
    std::string settings_ = NewSettingsDirectory();
};

// Read together with kModeValues, index by index: the argument as typed and the mode it must
// select. The last entry is the number form, so "yellow" and "5" both stand for mode 5. An entry
// added here needs its partner there.
const char* const kModeArguments[] = {"red", "green", "blue", "cyan", "magenta", "yellow", "5"};
const int kModeValues[] = {0, 1, 2, 3, 4, 5, 5};

// Four inputs, seven mode arguments and three outputs make 84 conversions, each compared pixel for
// pixel with the scalar reference applied to what the input decodes to.
TEST_F(Host, EveryModeOverEveryFormatMatchesTheReference) {
    int width, height;
    const std::vector<uint8_t> sample = SampleRgb(&width, &height);
    ASSERT_TRUE(stbi_write_png((work_ + "in.png").c_str(), width, height, 3, sample.data(), width * 3));
    ASSERT_TRUE(stbi_write_bmp((work_ + "in.bmp").c_str(), width, height, 3, sample.data()));
    ASSERT_TRUE(stbi_write_jpg((work_ + "in.jpg").c_str(), width, height, 3, sample.data(), 90));
    // A TIFF, written by the host's own encoder, unchanged.
    const std::string keep = NewSettingsDirectory();
    WriteSettingsFile(keep, "12");
    ASSERT_EQ(RunHost("run " + work_ + "in.png " + work_ + "in.tif --dir " + keep).exitCode, 0u);
    for (const char* input : {"in.png", "in.bmp", "in.jpg", "in.tif"}) {
        int w, h;
        // JPEG decoders may differ by a step here and there: the host is held to its own decode.
        const std::string in = work_ + input;
        // PNG and BMP lose nothing, so for them the sample itself is the starting point. The other
        // two go through the host with no mode applied: JPEG is lossy, and stb has no TIFF reader.
        const std::vector<uint8_t> decoded =
            std::string(input) == "in.jpg" || std::string(input) == "in.tif" ? AsTheHostDecodesIt(in, &w, &h) : sample;
        ASSERT_EQ(decoded.size(), sample.size()) << input;
        for (size_t i = 0; i < std::size(kModeArguments); ++i) {
            // The capitals in out.BMP check that the format is chosen from the extension without
            // regard to case.
            for (const char* output : {"out.png", "out.BMP", "out.tiff"}) {
                const HostRun run =
                    RunHost("run " + in + " " + work_ + output + " --dir " + settings_ + " --mode " + kModeArguments[i]);
                ASSERT_EQ(run.exitCode, 0u) << run.err;
                EXPECT_NE(run.out.find(std::string("(") + kModes[kModeValues[i]].name + ")\n"), std::string::npos)
                    << run.out;
                // A TIFF result is turned into a PNG by a second run that leaves the pixels alone,
                // because stb cannot read it.
                const std::vector<uint8_t> result = std::string(output) == "out.tiff"
                                                        ? AsTheHostDecodesIt(work_ + output, &w, &h)
                                                        : Load(work_ + output, &w, &h);
                if (std::string(output) == "out.png") {
                    // An opaque image stays opaque: PNG colour type 2 (RGB) or 3 (indexed) without
                    // transparent entries, not 6 (RGBA).
                    const std::string png = ReadWholeFile(work_ + output);
                    // Byte 25 of a PNG is the colour type: 8 bytes of signature, 4 of length, 4
                    // for "IHDR", 4 each for width and height, and 1 for the depth come before it.
                    EXPECT_TRUE(png[25] == 2 || png[25] == 3) << input << ": colour type " << int{png[25]};
                    EXPECT_EQ(png.find("tRNS"), std::string::npos) << input;
                }
                EXPECT_EQ(result, Expected(decoded, kModeValues[i])) << input << " -> " << output << " " << kModeArguments[i];
            }
        }
    }
}

// Reads the result back with four channels, so the comparison covers alpha as well as colour.
// These runs get no --dir at all, just the mode for the run.
TEST_F(Host, AlphaIsKeptByteForByteInEveryMode) {
    int width, height;
    const std::vector<uint8_t> sample = SampleRgb(&width, &height, 4);
    ASSERT_TRUE(stbi_write_png((work_ + "in.png").c_str(), width, height, 4, sample.data(), width * 4));
    for (int mode = 0; mode < kModeCount; ++mode) {
        const HostRun run = RunHost("run " + work_ + "in.png " + work_ + "out.png --mode " + kModes[mode].name);
        ASSERT_EQ(run.exitCode, 0u) << run.err;
        int w, h;
        EXPECT_EQ(Load(work_ + "out.png", &w, &h, 4), Expected(sample, mode, 4)) << kModes[mode].name;
    }
}

// The order matters: mode 4 is saved first, then a run with --mode yellow must give mode 5 and
// leave "4" in the file, and the next run without --mode must find that 4 again and give magenta.
TEST_F(Host, ModeIsForTheRunOnlyAndTheSavedChoiceRulesOtherwise) {
    int width, height;
    const std::vector<uint8_t> sample = SampleRgb(&width, &height);
    ASSERT_TRUE(stbi_write_png((work_ + "in.png").c_str(), width, height, 3, sample.data(), width * 3));
    const std::string run = "run " + work_ + "in.png " + work_ + "out.png --dir " + settings_;

    WriteSettingsFile(settings_, "4");  // as if chosen in the dialog
    HostRun result = RunHost(run + " --mode yellow");
    ASSERT_EQ(result.exitCode, 0u) << result.err;
    EXPECT_EQ(ReadSettingsFile(settings_), "4") << "--mode changed the saved choice";
    EXPECT_EQ(Load(work_ + "out.png", &width, &height), Expected(sample, 5));
    EXPECT_NE(result.out.find("wrote " + work_ + "out.png (yellow)\n"), std::string::npos) << result.out;

    result = RunHost(run);
    ASSERT_EQ(result.exitCode, 0u) << result.err;
    EXPECT_EQ(Load(work_ + "out.png", &width, &height), Expected(sample, 4));
    EXPECT_NE(result.out.find("(magenta)\n"), std::string::npos) << result.out;

    // A --dir without its final separator names the same folder.
    const std::string withoutSeparator = settings_.substr(0, settings_.size() - 1);
    result = RunHost("run " + work_ + "in.png " + work_ + "out.png --dir " + withoutSeparator);
    ASSERT_EQ(result.exitCode, 0u) << result.err;
    EXPECT_EQ(Load(work_ + "out.png", &width, &height), Expected(sample, 4)) << "the saved mode was not read";
}

TEST_F(Host, ARunWithModeLeavesNoSettingsFolderBehind) {
    int width, height;
    const std::vector<uint8_t> sample = SampleRgb(&width, &height);
    ASSERT_TRUE(stbi_write_png((work_ + "in.png").c_str(), width, height, 3, sample.data(), width * 3));
    // An empty folder that serves the host as TMP and TEMP. Whatever lies in it afterwards was
    // left by the run, which could not be told in the shared temporary folder.
    const std::string temporary = work_ + "tmp\\";
    ASSERT_TRUE(CreateDirectoryA(temporary.c_str(), nullptr));
    const HostRun run = RunHost("run " + work_ + "in.png " + work_ + "out.png --mode cyan", {}, temporary);
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_EQ(Load(work_ + "out.png", &width, &height), Expected(sample, 3));
    // The empty prefix lists all names, so a leftover under any name is found.
    EXPECT_TRUE(FilesStartingWith(temporary, "").empty()) << "the run's own settings folder was left in " << temporary;
}

// Tries both sides of the limit: 241 bytes must work, and 242 must be refused with a message that
// states the limit.
TEST_F(Host, TheSettingsFolderHoldsUpTo241Bytes) {
    int width, height;
    const std::vector<uint8_t> sample = SampleRgb(&width, &height);
    ASSERT_TRUE(stbi_write_png((work_ + "in.png").c_str(), width, height, 3, sample.data(), width * 3));
    for (const size_t length : {241u, 242u}) {
        // One folder name of as many letters as are missing; the 1 is for the closing separator,
        // which counts towards the length. With a work_ of 40 bytes, 241 - 40 - 1 = 200 letters
        // are added.
        std::string directory = work_ + std::string(length - work_.size() - 1, 's') + "\\";
        ASSERT_EQ(directory.size(), length);
        const HostRun run = RunHost("run " + work_ + "in.png " + work_ + "out.png --dir " + directory);
        if (length == 241) {
            EXPECT_EQ(run.exitCode, 0u) << run.err;
        } else {
            EXPECT_NE(run.exitCode, 0u);
            EXPECT_NE(run.err.find("at most 241 bytes"), std::string::npos) << run.err;
        }
    }
}

// All processes are started before the first is waited for, and they share one input and one
// settings folder. If a run passed its mode on through that folder, another could pick it up and
// give the wrong colour.
TEST_F(Host, ParallelRunsEachGetTheirOwnMode) {
    const uint8_t black[3] = {0, 0, 0};
    ASSERT_TRUE(stbi_write_png((work_ + "black.png").c_str(), 1, 1, 3, black, 3));
    std::vector<Started> runs;
    for (int mode = 0; mode < kModeCount; ++mode) {
        runs.push_back(Start("run " + work_ + "black.png " + work_ + "black-" + std::to_string(mode) + ".png --dir " +
                             settings_ + " --mode " + std::to_string(mode)));
    }
    for (int mode = 0; mode < kModeCount; ++mode) {
        const HostRun run = Finish(runs[mode]);
        ASSERT_EQ(run.exitCode, 0u) << run.err;
        int w, h;
        // Relies on the first worked pixel being the black one that was written to the input. If
        // that table is put in another order, this test needs the matching pixel.
        const Rgb8& want = kWorkedPixels[0].out[mode];
        EXPECT_EQ(Load(work_ + "black-" + std::to_string(mode) + ".png", &w, &h),
                  (std::vector<uint8_t>{want.r, want.g, want.b}))
            << kModes[mode].name;
    }
    // None of the runs may have saved the mode it was given, so the shared folder still holds no
    // settings.
    EXPECT_EQ(ReadSettingsFile(settings_), "<none>");
}

TEST_F(Host, AnyFileNameInAndOut) {
    int width, height;
    const std::vector<uint8_t> sample = SampleRgb(&width, &height);
    ASSERT_TRUE(stbi_write_png((work_ + "in.png").c_str(), width, height, 3, sample.data(), width * 3));
    // An accented Latin letter, two Hangul syllables, and a character beyond U+FFFF that takes two
    // UTF-16 units: three steps of difficulty for code that passes names through 8-bit or 16-bit
    // text.
    const std::string names[] = {"caf\xC3\xA9", "\xED\x95\x9C\xEA\xB8\x80", "\xF0\x9F\x8E\xA8"};  // café, 한글, 🎨
    for (const std::string& name : names) {
        CopyTo(work_ + "in.png", work_ + name + ".png");
        const std::string out = work_ + name + " out.png";
        // The output name holds a space, so both paths are quoted. The message is later searched
        // for the same UTF-8 bytes, which checks the name in the output text as well as on the
        // disk.
        const HostRun run = RunHost("run \"" + work_ + name + ".png\" \"" + out + "\" --mode red");
        ASSERT_EQ(run.exitCode, 0u) << run.err;
        EXPECT_NE(run.out.find("wrote " + out + " (red)"), std::string::npos) << run.out;
        int w, h;
        EXPECT_EQ(Load(out, &w, &h), Expected(sample, 0)) << name;
    }
    // A conversion to an 8-bit code page may replace an accented letter by the plain one. A file
    // whose name starts with "cafe" would show that this happened on the way.
    EXPECT_TRUE(FilesStartingWith(work_, "cafe").empty()) << "a name was changed";
    // The settings directory is the one 8-bit string: one that code page 932 cannot hold is refused.
    const HostRun run = RunHost("run " + work_ + "in.png " + work_ + "out.png --dir \"" + work_ + names[1] + "\"");
    EXPECT_NE(run.exitCode, 0u);
    EXPECT_NE(run.err.find("ANSI code page"), std::string::npos) << run.err;
    EXPECT_FALSE(Exists(work_ + "out.png"));
    EXPECT_FALSE(Exists(work_ + names[1])) << "the refused directory was made";
}

TEST_F(Host, AnOutputPathOf300Characters) {
    int width, height;
    const std::vector<uint8_t> sample = SampleRgb(&width, &height);
    ASSERT_TRUE(stbi_write_png((work_ + "in.png").c_str(), width, height, 3, sample.data(), width * 3));
    std::string directory = work_;
    // Each turn adds 61 characters. Starting from a work_ of 40, the length goes 101, 162, 223,
    // 284, and then 300 - 284 - 4 = 12 letters and ".png" complete the path. The prefix is needed
    // because CreateDirectoryW otherwise refuses paths this long.
    while (directory.size() < 280) {
        directory += std::string(60, 'd') + "\\";
        ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + Wide(directory)).c_str(), nullptr)) << GetLastError();
    }
    const std::string out = directory + std::string(300 - directory.size() - 4, 'o') + ".png";
    ASSERT_EQ(out.size(), 300u);
    const HostRun run = RunHost("run " + work_ + "in.png " + out + " --mode green");
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    int w, h;
    EXPECT_EQ(Load("\\\\?\\" + out, &w, &h), Expected(sample, 1));
    // Temporary names begin with the output's own name, so they would be listed too; a count of
    // one means that just the finished file is there.
    EXPECT_EQ(FilesStartingWith("\\\\?\\" + directory, "o").size(), 1u) << "a temporary file was left";
    // And a failure there leaves nothing either.
    const HostRun failed = RunHost("run " + work_ + "missing.png " + out + ".bmp --mode green");
    EXPECT_NE(failed.exitCode, 0u);
    // The second output's name also starts with "o", so the count would become two if the failed
    // run had left it or a temporary file.
    EXPECT_EQ(FilesStartingWith("\\\\?\\" + directory, "o").size(), 1u);
}

// The damaged input stands between two good ones, so the views of c.bmp show that the batch went
// on after the failure. The exit code is 1 all the same.
TEST_F(Host, ABatchGoesOnPastAFileThatFails) {
    int width, height;
    const std::vector<uint8_t> sample = SampleRgb(&width, &height);
    ASSERT_TRUE(stbi_write_png((work_ + "a.png").c_str(), width, height, 3, sample.data(), width * 3));
    ASSERT_TRUE(stbi_write_bmp((work_ + "c.bmp").c_str(), width, height, 3, sample.data()));
    // The settings helper serves here to make a small text file, quarvelton.dat in work_, which is
    // then copied under the name of a PNG.
    WriteSettingsFile(work_, "not an image");
    CopyTo(work_ + "quarvelton.dat", work_ + "b.png");
    const std::string outDir = work_ + "views";
    const HostRun run = RunHost("run " + work_ + "a.png " + work_ + "b.png " + work_ + "c.bmp --out-dir " + outDir +
                                " --mode all");
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_NE(run.err.find("b.png"), std::string::npos) << run.err;
    int w, h;
    for (int mode = 0; mode < kModeCount; ++mode) {
        // Names in an output folder are built from the input's stem, the mode's name and the
        // input's extension: a.png gives a.red.png, and c.bmp gives c.red.bmp.
        EXPECT_EQ(Load(outDir + "\\a." + kModes[mode].name + ".png", &w, &h), Expected(sample, mode)) << mode;
        EXPECT_EQ(Load(outDir + "\\c." + kModes[mode].name + ".bmp", &w, &h), Expected(sample, mode)) << mode;
        EXPECT_FALSE(Exists(outDir + "\\b." + kModes[mode].name + ".png"));
    }
    EXPECT_TRUE(FilesStartingWith(outDir + "\\", "b.").empty());
}

TEST_F(Host, HelpNamesEveryModeAndOption) {
    for (const char* asked : {"--help", "-h", "help", "run --help"}) {
        const HostRun run = RunHost(asked);
        EXPECT_EQ(run.exitCode, 0u) << asked;
        // The two spaces before and the one after tie the match to an entry of the help's list, so
        // a colour word in running text does not pass for it.
        for (const ModeInfo& mode : kModes) EXPECT_NE(run.out.find(std::string("  ") + mode.name + " "), std::string::npos);
        for (const char* option : {"--mode", "--dir", "--module", "--out-dir", "--recursive", "--overwrite", "--jobs",
                                   "--memory", "--max-pixels", "--quiet", "PNG", "TIFF", "GIF"}) {
            EXPECT_NE(run.out.find(option), std::string::npos) << option;
        }
    }
}

TEST_F(Host, TitleIsUnicodeTextOrTheModulesOwnBytes) {
    HostRun run = RunHost("title");
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.out, "\xE8\x89\xB2\xE6\x8A\xBD\xE5\x87\xBA (1, 10)\n");  // 色抽出 in UTF-8
    run = RunHost("title --raw");
    EXPECT_EQ(run.exitCode, 0u);
    // The length comes from sizeof, so all bytes of the array are compared and a zero byte would
    // not cut the comparison short.
    EXPECT_EQ(run.out, std::string(kExpectedTitle, sizeof kExpectedTitle));
}

// The host's own dialog: other tests may have one of the same title open.
struct DialogSearch {
    // The process to look for goes in and the window comes out. EnumWindows hands its callback one
    // number, so a pointer to this struct travels in it.
    DWORD process;
    HWND found;
};

// Called for each top-level window. TRUE asks for the next one and FALSE stops the search, which
// happens only when a match has been stored in `found`.
BOOL CALLBACK FindProcessDialog(HWND window, LPARAM search) {
    auto* s = reinterpret_cast<DialogSearch*>(search);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    // "#32770" is the window class of Windows' standard dialogs. A dialog that is not visible yet
    // is passed over; the caller looks again a moment later.
    if (process != s->process || strcmp(name, "#32770") != 0 || !IsWindowVisible(window)) return TRUE;
    s->found = window;
    return FALSE;
}

TEST_F(Host, OptionsOpensTheModulesDialogAndReportsTheChoice) {
    const HostRun run = RunHost("options --dir " + settings_, [](HANDLE process) {
        DialogSearch search{GetProcessId(process), nullptr};
        // The dialog appears some time after the process starts, so it is looked for up to 1000
        // times with 10 ms between, about ten seconds. This lambda runs as RunHost's callback
        // while the host waits in its dialog.
        for (int i = 0; i < 1000 && search.found == nullptr; ++i, Sleep(10)) {
            EnumWindows(FindProcessDialog, reinterpret_cast<LPARAM>(&search));
        }
        HWND dialog = search.found;
        // Leaves just the lambda when no dialog came; Finish then waits for the host and ends it
        // if it does not stop by itself.
        ASSERT_NE(dialog, nullptr) << "no dialog";
        // SendMessage returns only when the click has been handled, so the mode is chosen before
        // OK is pressed. The mode buttons have consecutive ids in the order of the modes, hence
        // the sum.
        SendMessageA(GetDlgItem(dialog, FIRST_MODE_BUTTON_ID + Yellow), BM_CLICK, 0, 0);
        SendMessageA(GetDlgItem(dialog, OK_BUTTON_ID), BM_CLICK, 0, 0);
    });
    EXPECT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_EQ(run.out, "mode: yellow (5)\n");
    // The saved form is the mode's number and a line end, while the report on stdout gives name
    // and number.
    EXPECT_EQ(ReadSettingsFile(settings_), "5\r\n");
}

TEST_F(Host, AnExistingOutputIsOnlyEverTheOldFileOrTheNewOne) {
    // Large enough that writing it takes a while, so that a file written in
    // place would be seen half done.
    const int width = 3000, height = 3000;
    std::vector<uint8_t> rgb(size_t{3} * width * height);
    // A changing pattern, with the slow term i / 4099 so that the rows do not simply repeat.
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 7 + i / 4099);
    ASSERT_TRUE(stbi_write_bmp((work_ + "in.bmp").c_str(), width, height, 3, rgb.data()));
    const std::string out = work_ + "out.bmp";
    {
        FILE* old = fopen(out.c_str(), "wb");
        ASSERT_NE(old, nullptr);
        fputs("the old file", old);
        fclose(old);
    }
    // The old file is 12 bytes and the new one more than 27 million, so a size alone tells which
    // of the two was seen.
    const int64_t before = SizeOf(out);
    std::vector<int64_t> seen;  // every size OUT was seen with, in order
    const HostRun run = RunHost("run " + work_ + "in.bmp " + out + " --dir " + settings_, [&](HANDLE process) {
        // A wait of 0 ms just asks whether the process still runs. The loop does not sleep between
        // looks, so that it samples the size as often as it can.
        while (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) {
            const int64_t now = SizeOf(out);
            // Stores a size only when it differs from the last one; otherwise the many looks would
            // fill the list with the same two values.
            if (seen.empty() || seen.back() != now) seen.push_back(now);
        }
    });
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    const int64_t after = SizeOf(out);
    EXPECT_GT(after, int64_t{3} * width * height);
    // Written in place, the file would be seen growing from nothing.
    for (int64_t size : seen) EXPECT_TRUE(size == before || size == after) << "OUT was seen with " << size << " bytes";
}

// PNG files of any colour type and depth, with chunks before the image data,
// written here byte by byte (stb writes 8-bit RGB and RGBA only).
uint32_t Crc32(const std::string& bytes) {
    // The CRC-32 that PNG puts at the end of each chunk, worked out bit by bit without a table.
    // Taking the low bit from zero gives a mask of all ones or all zeros, so the polynomial is
    // applied only when that bit was set. The four letters "IEND" alone give 0xAE426082.
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The `bytes` low bytes of the value, highest first, as PNG and ICC store numbers: 600 in four
// bytes is 00 00 02 58. Higher bits that do not fit are dropped.
std::string BigEndian(uint32_t value, int bytes) {
    std::string text;
    for (int i = bytes - 1; i >= 0; --i) text += static_cast<char>(value >> (8 * i));
    return text;
}

// The same with the lowest byte first, as BMP, GIF and our TIFFs need it: 600 in four bytes is 58
// 02 00 00.
std::string LittleEndian(uint32_t value, int bytes) {
    std::string text;
    for (int i = 0; i < bytes; ++i) text += static_cast<char>(value >> (8 * i));
    return text;
}

// The length counts the data alone, while the checksum covers the type and the data. A chunk is
// thus 12 bytes longer than its data, and an empty IEND is 12 bytes in all.
std::string PngChunk(const std::string& type, const std::string& data) {
    return BigEndian(static_cast<uint32_t>(data.size()), 4) + type + data + BigEndian(Crc32(type + data), 4);
}

// `rows`: each row's bytes as the PNG holds them, without the filter byte.
std::string MakePng(int width, int height, int depth, int colourType, const std::vector<std::string>& rows,
                    const std::vector<std::pair<std::string, std::string>>& chunks = {}) {
    std::string raw;
    // The zero before each row is PNG's filter byte and means that the row is stored unfiltered.
    // Nothing compares the rows with the width and height given; the tests use that to make files
    // whose header claims another size.
    for (const std::string& row : rows) raw += '\0' + row;
    int compressedSize = 0;
    unsigned char* compressed = stbi_zlib_compress(reinterpret_cast<unsigned char*>(raw.data()),
                                                   static_cast<int>(raw.size()), &compressedSize, 8);
    std::string png = "\x89PNG\r\n\x1a\n";
    // After the colour type come three zeros: deflate compression, the standard filter method and
    // no interlacing.
    png += PngChunk("IHDR", BigEndian(width, 4) + BigEndian(height, 4) + static_cast<char>(depth) +
                                static_cast<char>(colourType) + std::string(3, '\0'));
    // The extra chunks go between IHDR and IDAT in the order given, which is where PLTE, tRNS and
    // iCCP must stand. A palette has to be listed before its tRNS.
    for (const auto& [type, data] : chunks) png += PngChunk(type, data);
    png += PngChunk("IDAT", std::string(reinterpret_cast<char*>(compressed), compressedSize));
    // stb returns memory from malloc, and the caller must free it; the bytes have been copied into
    // the chunk by now.
    free(compressed);
    return png + PngChunk("IEND", "");
}

// A 32-bit BI_RGB BMP (blue, green, red, unused; bottom row first).
std::string MakeBmp32(int width, int height, const std::vector<uint8_t>& rgb) {
    // The pixels start at 54, after 14 bytes of file header and 40 of information header. A 2 x 2
    // image gives a file of 54 + 16 = 70 bytes. The 2835 pixels a metre are about 72 an inch.
    std::string bmp = "BM" + LittleEndian(54 + 4 * width * height, 4) + LittleEndian(0, 4) + LittleEndian(54, 4) + LittleEndian(40, 4) +
                      LittleEndian(width, 4) + LittleEndian(height, 4) + LittleEndian(1, 2) + LittleEndian(32, 2) + LittleEndian(0, 4) +
                      LittleEndian(4 * width * height, 4) + LittleEndian(2835, 4) + LittleEndian(2835, 4) + LittleEndian(0, 4) + LittleEndian(0, 4);
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = &rgb[3 * (y * width + x)];
            // The fourth byte is 0 although the image is meant to be opaque: in a BI_RGB file it
            // has no meaning, and a reader that took it for alpha would make the whole image
            // transparent.
            bmp += {static_cast<char>(p[2]), static_cast<char>(p[1]), static_cast<char>(p[0]), '\0'};
        }
    }
    return bmp;
}

// A GIF of a four-colour palette (red, green, blue, white), one frame or
// more, each at its place on the logical screen. The LZW data starts over
// (a clear code) every two pixels, so that every code keeps 3 bits.
struct GifFrame {
    int left, top, width, height;
    std::vector<uint8_t> pixels;  // palette indexes 0..3
};

std::string MakeGif(int screenWidth, int screenHeight, const std::vector<GifFrame>& frames, int transparent = -1) {
    // The top bit of 0x81 announces a palette for the whole file and its low bits give the size, 2
    // to the power of 1 + 1, so four colours of three bytes follow. The lengths 3 and 12 are given
    // because the strings hold zero bytes.
    std::string gif = "GIF89a" + LittleEndian(screenWidth, 2) + LittleEndian(screenHeight, 2) + std::string("\x81\x00\x00", 3) +
                      std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\xFF", 12);
    // More than one frame adds the usual looping block of animated GIFs, 19 bytes with a loop
    // count of 0, which means without end.
    if (frames.size() > 1) gif += std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    for (const GifFrame& frame : frames) {
        // A block before each frame that names one palette index as transparent. The index is the
        // byte before the closing zero.
        if (transparent >= 0) gif += std::string("\x21\xF9\x04\x01\x00\x00", 6) + static_cast<char>(transparent) + '\0';
        // The frame's place and size on the screen. The last zero means no palette of its own and
        // no interlacing.
        gif += '\x2C' + LittleEndian(frame.left, 2) + LittleEndian(frame.top, 2) + LittleEndian(frame.width, 2) + LittleEndian(frame.height, 2) + '\0';
        std::vector<int> codes;
        // Three pixels 0, 1, 2 become the codes 4, 0, 1, 4, 2, 5. Restarting after two pixels
        // keeps a decoder's table from growing to the point where codes become four bits wide.
        for (size_t i = 0; i < frame.pixels.size(); i += 2) {
            codes.push_back(4);  // clear
            for (size_t k = i; k < i + 2 && k < frame.pixels.size(); ++k) codes.push_back(frame.pixels[k]);
        }
        codes.push_back(5);  // end
        std::string packed;
        uint32_t bits = 0;
        int count = 0;
        // Codes are packed from the lowest bit up. For 4, 0, 1 the value grows to 4 + 0 * 8 + 1 *
        // 64 = 68 with nine bits filled, so the byte 0x44 is written and one bit is carried over
        // to the next code.
        for (int code : codes) {
            bits |= static_cast<uint32_t>(code) << count;
            for (count += 3; count >= 8; count -= 8, bits >>= 8) packed += static_cast<char>(bits & 255);
        }
        // Writes the last, partly filled byte; its upper bits are zeros and come after the end
        // code.
        if (count > 0) packed += static_cast<char>(bits & 255);
        gif += '\x02';  // minimum code size
        // GIF stores image data in blocks of at most 255 bytes, each after a byte with its length.
        // The empty block after the loop marks the end of the frame's data.
        for (size_t i = 0; i < packed.size(); i += 255) {
            const std::string block = packed.substr(i, 255);
            gif += static_cast<char>(block.size()) + block;
        }
        gif += '\0';
    }
    return gif + ";";
}

// An uncompressed RGB TIFF of one or more pages, little-endian.
std::string MakeTiff(int width, int height, const std::vector<std::vector<uint8_t>>& pages) {
    // "II" stands for little-endian, 42 is TIFF's fixed number, and 8 says that the first
    // directory follows right after this header.
    std::string tiff = "II" + LittleEndian(42, 2) + LittleEndian(8, 4);
    for (size_t page = 0; page < pages.size(); ++page) {
        // Each page is laid out as its directory, then six bytes with the three sample depths,
        // then its pixels, so all offsets follow from where the directory starts. For the first
        // page they are 8, then 8 + 2 + 120 + 4 = 134 for the depths, and 140 for the pixels.
        // Changing the entries means changing the count of 10 too.
        const uint32_t ifd = static_cast<uint32_t>(tiff.size()), entries = 10;
        const uint32_t bits = ifd + 2 + 12 * entries + 4, pixels = bits + 6;
        // An entry has 12 bytes. A value of up to four bytes stands in the entry itself, and
        // anything longer is replaced by its offset, as the three depths are. A little-endian
        // SHORT may be written as four bytes here because its own two come first.
        const auto entry = [&](int tag, int type, uint32_t count, uint32_t value) {
            return LittleEndian(tag, 2) + LittleEndian(type, 2) + LittleEndian(count, 4) + LittleEndian(value, 4);
        };
        // The tags must be in rising order, as TIFF requires of a directory.
        tiff += LittleEndian(entries, 2) + entry(256, 4, 1, width) + entry(257, 4, 1, height) + entry(258, 3, 3, bits) +
                entry(259, 3, 1, 1) + entry(262, 3, 1, 2) + entry(273, 4, 1, pixels) + entry(277, 3, 1, 3) +
                entry(278, 4, 1, height) + entry(279, 4, 1, static_cast<uint32_t>(pages[page].size())) +
                entry(284, 3, 1, 1);
        // The next directory starts right after this page's pixels, which is where the next turn
        // finds tiff.size(). For the first page with 105 bytes of pixels that is 245. A 0 ends the
        // chain.
        const uint32_t next = page + 1 < pages.size() ? pixels + static_cast<uint32_t>(pages[page].size()) : 0;
        tiff += LittleEndian(next, 4) + LittleEndian(8, 2) + LittleEndian(8, 2) + LittleEndian(8, 2);
        tiff += std::string(pages[page].begin(), pages[page].end());
    }
    return tiff;
}

// A PNG's bytes with byte 20 of its IDAT data changed.
std::string CorruptedPng(std::string png) {
    const size_t idat = png.find("IDAT");
    // The data begins four bytes after the "IDAT" that was found. The exclusive or with a value
    // other than zero always changes the byte, while the length stays right, so the chunks still
    // follow one another and the damage lies inside the data.
    png[idat + 4 + 20] = static_cast<char>(png[idat + 4 + 20] ^ 0x5A);
    return png;
}

// Binary mode keeps line ends as they are given. The path goes to fopen as 8-bit text, so files
// with names outside ASCII are made with CopyTo instead.
void WriteBytes(const std::string& path, const std::string& bytes) {
    FILE* file = fopen(path.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

// Each broken input must give a nonzero exit code, one line with the expected reason, and neither
// an output nor a temporary file. All cases share the name out.png, which works because none of
// them may create it.
TEST_F(Host, BadInputsFailWithTheirReasonAndLeaveNothing) {
    const int width = 64, height = 64;
    std::vector<uint8_t> rgb(size_t{3} * width * height);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 13 + i / 7);
    ASSERT_TRUE(stbi_write_png((work_ + "good.png").c_str(), width, height, 3, rgb.data(), width * 3));
    ASSERT_TRUE(stbi_write_bmp((work_ + "good.bmp").c_str(), width, height, 3, rgb.data()));
    ASSERT_TRUE(stbi_write_jpg((work_ + "good.jpg").c_str(), width, height, 3, rgb.data(), 90));
    const std::string png = ReadWholeFile(work_ + "good.png"), bmp = ReadWholeFile(work_ + "good.bmp"),
                      jpg = ReadWholeFile(work_ + "good.jpg");
    WriteBytes(work_ + "truncated.png", png.substr(0, png.size() / 2));
    WriteBytes(work_ + "truncated.bmp", bmp.substr(0, bmp.size() / 2));
    WriteBytes(work_ + "truncated.jpg", jpg.substr(0, jpg.size() / 2));
    WriteBytes(work_ + "corrupted.png", CorruptedPng(png));
    // A BMP header that claims 100000 x 100000 pixels, with no pixels after it.
    std::string huge = bmp.substr(0, 54);
    const int32_t side = 100000;
    // Width and height lie at bytes 18 and 22 of a BMP: after the 14 bytes of the file header and
    // the 4 that hold the information header's size.
    memcpy(&huge[18], &side, 4);
    memcpy(&huge[22], &side, 4);
    WriteBytes(work_ + "huge.bmp", huge);
    WriteBytes(work_ + "text.png", "not an image at all\n");
    // A folder with the name of an image, to check that the host looks at what it opens and not
    // just at the extension.
    CreateDirectoryA((work_ + "folder.png").c_str(), nullptr);

    WriteBytes(work_ + "no-end.png", png.substr(0, png.size() - 12));  // all but its IEND chunk
    WriteBytes(work_ + "empty.png", MakePng(0, 0, 8, 2, {}));
    // The signature and the screen description and nothing more, 6 + 7 bytes: the file claims 64 x
    // 48 pixels and a palette, and ends there.
    WriteBytes(work_ + "truncated.gif", std::string("GIF89a\x40\x00\x30\x00\x80\x00\x00", 13));
    // A whole PNG whose header claims 60000 x 60000: refused by its header, before any decoder has it.
    WriteBytes(work_ + "bomb.png", MakePng(60000, 60000, 8, 2, {"\x01\x02\x03"}));

    // `message` is a part of what stderr must hold. For corrupted.png just the name is expected,
    // without any wording of the reason. The sizes in bomb.png multiply to 3600000000, far above
    // the limit of 268435456.
    const struct {
        const char* input;
        const char* message;
    } cases[] = {
        {"truncated.png", "truncated.png: a truncated or damaged PNG file: it ends inside its IDAT chunk"},
        {"no-end.png", "no-end.png: a truncated or damaged PNG file: it ends before its IEND chunk"},
        {"empty.png", "empty.png: a damaged or unsupported PNG file"},
        {"truncated.bmp", "truncated.bmp: a truncated or damaged BMP file: it ends before its last row"},
        {"truncated.jpg", "truncated.jpg: a truncated or damaged JPEG file: it ends inside its image data"},
        {"truncated.gif", "truncated.gif: a truncated or damaged GIF file: it ends before its trailer"},
        {"corrupted.png", "corrupted.png: "},
        {"huge.bmp", "huge.bmp: a truncated or damaged BMP file: it ends before its last row"},
        {"bomb.png", "bomb.png: the image is 60000 x 60000 pixels, more than the limit of 268435456; --max-pixels"},
        {"text.png", "not a PNG, JPEG, TIFF, BMP or GIF image"},
        {"folder.png", "it is a folder"},
        {"missing.png", "cannot open "},
    };
    for (const auto& c : cases) {
        const HostRun run = RunHost("run " + work_ + c.input + " " + work_ + "out.png --mode red");
        EXPECT_NE(run.exitCode, 0u) << c.input;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.input << ": " << run.err;
        // Counting the line ends checks that a failure is told in one line and not repeated
        // further up.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.input << ": " << run.err;
        // Windows' own messages have places marked %1 for a file name; one still in the text would
        // mean that nobody filled it in.
        EXPECT_EQ(run.err.find("%1"), std::string::npos) << run.err;
        EXPECT_FALSE(Exists(work_ + "out.png")) << c.input;
        EXPECT_TRUE(FilesStartingWith(work_, "out.png.").empty()) << c.input;
    }
}

// Like the test of bad inputs, but with a good input, wrong arguments or modules, and an output
// that already exists. Its contents must survive each of these failures.
TEST_F(Host, FailuresGiveOneLineAndLeaveAnExistingOutputAlone) {
    int width, height;
    const std::vector<uint8_t> sample = SampleRgb(&width, &height);
    ASSERT_TRUE(stbi_write_png((work_ + "in.png").c_str(), width, height, 3, sample.data(), width * 3));
    WriteBytes(work_ + "notimage.png", "not a module either");
    const std::string in = work_ + "in.png", out = work_ + "out.png";
    WriteBytes(out, "the old file");
    // Someone else's file with the temporary name the host would try first is never touched.
    WriteBytes(out + ".partial", "not ours");
    // --max-pixels 34 is one less than the 7 x 5 = 35 pixels of the input, and the two --jobs
    // values lie just outside 1 to 64, so a limit that is off by one shows up here.
    const struct {
        std::string arguments, message;
    } cases[] = {
        {"run " + in + " " + work_ + "out.gif", "unknown output format"},
        {"run " + in + " " + out + " --module " + work_ + "absent.dll", "cannot load module"},
        {"run " + in + " " + out + " --module " + work_ + "notimage.png", "notimage.png"},
        {"run " + in + " " + out + " --module kernel32.dll", "has no FilterGetTitle export"},
        {"run " + in + " " + out + " --module " + WindowsPathFromEnvironment("QUARVELTON_FAILING_MODULE"),
         "FilterProc returned 0"},
        {"run " + in + " " + out + " --mode purple", "unknown mode purple"},
        {"run " + in + " " + out + " --max-pixels 34", "7 x 5 pixels, more than the limit of 34; --max-pixels N raises it"},
        {"run " + in + " " + out + " --max-pixels -5", "--max-pixels needs a positive whole number"},
        {"run " + in + " " + out + " --jobs 0", "--jobs needs a whole number from 1 to 64, not 0"},
        {"run " + in + " " + out + " --jobs 65", "--jobs needs a whole number from 1 to 64, not 65"},
        {"run " + in + " " + out + " --memory 1x", "--memory needs a whole number of MiB from 1, not 1x"},
        {"run " + in + " " + in, "over the input"},
        {"run " + in, "run needs IN and OUT"},
    };
    for (const auto& c : cases) {
        const HostRun run = RunHost(c.arguments + " --dir " + settings_);
        EXPECT_NE(run.exitCode, 0u) << c.arguments;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.arguments << "\n" << run.err;
        // rfind with position 0 looks at the very start only, so this demands that the message
        // begins with the program's name.
        EXPECT_EQ(run.err.rfind("quarvelton-host: ", 0), 0u) << run.err;
        EXPECT_EQ(run.err.find("%1"), std::string::npos) << run.err;
        EXPECT_EQ(ReadWholeFile(out), "the old file") << c.arguments;
        EXPECT_EQ(ReadWholeFile(out + ".partial"), "not ours") << c.arguments;
        // The one file is the ".partial" planted above. Out.png itself does not match the prefix
        // with its final dot, and a second match would be a temporary file the host left.
        EXPECT_EQ(FilesStartingWith(work_, "out.png.").size(), 1u) << c.arguments;
        EXPECT_FALSE(Exists(work_ + "out.gif")) << c.arguments;
    }
}

// Runs that could lose or change a user's file, each in a folder of its own
// holding copies of one PNG: what must be refused, and what must be written.
TEST_F(Host, NoRunLosesOrSilentlyChangesAUsersFile) {
    int width, height;
    const std::vector<uint8_t> sample = SampleRgb(&width, &height);
    ASSERT_TRUE(stbi_write_png((work_ + "sample.png").c_str(), width, height, 3, sample.data(), width * 3));
    // All the copies that the cases make have these bytes, so one comparison tells whether any of
    // them was changed.
    const std::string original = ReadWholeFile(work_ + "sample.png");

    // The case's folder (with a final '\') in; the arguments out, after any setup.
    using Arguments = std::function<std::string(const std::string& folder)>;
    // Makes an argument builder from a fixed text in which {D} stands for the case's folder. The
    // text is captured by value because the builder is called long after this lambda has returned.
    auto plain = [](std::string text) {
        return [text](const std::string& folder) { return Replaced(text, "{D}", folder); };
    };
    const struct {
        const char* what;
        std::vector<std::string> files;  // copies of the sample, made first
        // Called after the files are in place, so a case can first make links, set attributes or
        // look up names, and then return the command line.
        Arguments arguments;
        DWORD exitCode;
        const char* message;             // in stderr
        std::vector<std::string> absent;  // files that must not exist afterwards
        std::vector<std::string> written;  // files that must hold the red view afterwards
    } cases[] = {
        {"an output that is another input of the batch",
         {"d\\photo.png", "d\\photo.gif", "d\\pic.jpg", "d\\pic.jpeg"},
         plain("run {D}d\\photo.png {D}d\\photo.gif {D}d\\pic.jpg {D}d\\pic.jpeg --out-dir {D}d --mode red"), 1,
         "over the input", {}, {}},
        {"two inputs of one name into one folder", {"a\\x.png", "b\\x.png"},
         plain("run {D}a\\x.png {D}b\\x.png --out-dir {D}o --mode red"), 1, "would both be", {"o\\x.png"}, {}},
        {"OUT the input through its 8.3 short name", {"long name of the input.png"},
         [](const std::string& folder) {
             // The folder's short form and the file's own short name: Wine's GetShortPathNameW
             // fails now and then for a file that FindFirstFileW finds with its short name.
             WIN32_FIND_DATAW found{};
             const HANDLE search = FindFirstFileW(Wide(folder + "long name of the input.png").c_str(), &found);
             // What is needed is already in `found`, so the search is closed at once; left open,
             // it could keep the folder in use.
             if (search != INVALID_HANDLE_VALUE) FindClose(search);
             EXPECT_NE(found.cAlternateFileName[0], L'\0') << "no short name for the input";
             wchar_t shortFolder[MAX_PATH] = L"";
             GetShortPathNameW(Wide(folder).c_str(), shortFolder, MAX_PATH);
             // Joins the folder's short form and the file's own short name into a second path to
             // the same file, which looks quite different from the first as text.
             const std::wstring shortName = std::wstring(shortFolder) + found.cAlternateFileName;
             char utf8[MAX_PATH * 4];
             WideCharToMultiByte(CP_UTF8, 0, shortName.c_str(), -1, utf8, sizeof utf8, nullptr, nullptr);
             return "run \"" + folder + "long name of the input.png\" \"" + utf8 + "\" --mode red";
         },
         1, "over the input", {}, {}},
        {"OUT the input through a hard link", {"in.png"},
         [](const std::string& folder) {
             // A hard link is a second, equal name of one file. Neither the text of the paths nor
             // a normalised form shows that writing to link.png would replace what in.png holds.
             CreateHardLinkW(Wide(folder + "link.png").c_str(), Wide(folder + "in.png").c_str(), nullptr);
             return "run " + folder + "in.png " + folder + "link.png --mode red";
         },
         1, "over the input", {}, {}},
        {"OUT the input in other case and through ..", {"in.png"},
         plain("run {D}in.png {D}sub\\..\\IN.PNG --mode red"), 1, "over the input", {}, {}},
        {"a view of --mode all that is another input", {"d\\x.png", "d\\x.red.png"},
         plain("run {D}d\\x.png {D}d\\x.red.png --out-dir {D}d --mode all"), 1, "over the input",
         {"d\\x.green.png", "d\\x.red.red.png"}, {}},
        {"a read-only OUT", {"in.png", "ro.png"},
         [](const std::string& folder) {
             // Set after the copy was made, because a read-only file could not have been prepared
             // afterwards; it is taken back at the end of the case.
             SetFileAttributesW(Wide(folder + "ro.png").c_str(), FILE_ATTRIBUTE_READONLY);
             return "run " + folder + "in.png " + folder + "ro.png --mode red";
         },
         1, "it is read-only", {}, {}},
        {"a batch over a file that exists", {"in.png", "o\\in.png"}, plain("run {D}in.png --out-dir {D}o --mode red"),
         1, "--overwrite", {}, {}},
        {"a batch over a file that exists, with --overwrite", {"in.png", "o\\in.png"},
         plain("run {D}in.png --out-dir {D}o --mode red --overwrite"), 0, "", {}, {"o\\in.png"}},
        {"run IN OUT over an OUT that exists", {"in.png", "out.png"}, plain("run {D}in.png {D}out.png --mode red"), 0,
         "", {}, {"out.png"}},
        {"OUT named aux", {"in.png"}, plain("run {D}in.png {D}aux.bmp --mode red"), 1, "reserved device name", {}, {}},
        {"OUT named com1", {"in.png"}, plain("run {D}in.png {D}com1.tif --mode red"), 1, "reserved device name", {}, {}},
        {"OUT named LPT1", {"in.png"}, plain("run {D}in.png {D}LPT1.jpg --mode red"), 1, "reserved device name", {}, {}},
        {"OUT named NUL", {"in.png"}, plain("run {D}in.png {D}NUL.png --mode red"), 1, "reserved device name", {}, {}},
        {"a saved mode in a settings folder that cannot be made", {"in.png"},
         plain("run {D}in.png {D}out.png --dir {D}in.png\\settings\\"), 0, "", {}, {"out.png"}},
    };
    for (const auto& c : cases) {
        const std::string folder = NewSettingsDirectory();
        for (const std::string& file : c.files) {
            const size_t slash = file.find('\\');
            // Makes the folder that a name like "d\\x.png" needs. The call fails without harm when
            // an earlier file of the case already made it.
            if (slash != std::string::npos) CreateDirectoryA((folder + file.substr(0, slash)).c_str(), nullptr);
            CopyTo(work_ + "sample.png", folder + file);
        }
        const HostRun run = RunHost(c.arguments(folder));
        EXPECT_EQ(run.exitCode, c.exitCode) << c.what << "\n" << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << ": " << run.err;
        // The user never chose the temporary name, so a message must speak of the output by its
        // own name.
        EXPECT_EQ(run.err.find(".partial"), std::string::npos) << c.what << ": " << run.err;
        // An empty stdout shows that a refused batch is refused as a whole, and not after some of
        // its files were written.
        if (c.exitCode != 0) {
            EXPECT_EQ(run.out, "") << c.what << ": nothing may be written";
        }
        for (const std::string& file : c.files) {
            // A file that the case expects to be replaced is left out here and compared with the
            // red view below. All others, inputs included, must still have their first bytes.
            const bool written = std::find(c.written.begin(), c.written.end(), file) != c.written.end();
            if (written) continue;
            EXPECT_EQ(ReadWholeFile(folder + file), original) << c.what << ": " << file << " changed";
        }
        for (const std::string& file : c.absent) EXPECT_FALSE(Exists(folder + file)) << c.what << ": " << file;
        for (const std::string& file : c.written) {
            int w, h;
            EXPECT_EQ(Load(folder + file, &w, &h), Expected(sample, Red)) << c.what << ": " << file;
        }
        // Looks in the case's own folder and in the two subfolder names used for outputs. For
        // cases without them the list is simply empty.
        for (const std::string& sub : {std::string(), std::string("d\\"), std::string("o\\")}) {
            for (const std::string& name : FilesStartingWith(folder + sub, "")) {
                EXPECT_EQ(name.find(".partial"), std::string::npos) << c.what << ": " << sub << name << " was left";
            }
        }
        // Read-only files resist deletion, so the attribute is cleared for whoever removes the
        // folder. In the other cases there is no ro.png and the call just fails.
        SetFileAttributesW(Wide(folder + "ro.png").c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

// Transparency of every kind reaches a PNG byte for byte; 16-bit channels
// are rounded to 8; the 16-bit note is given for deep inputs only. Outputs
// read back with stb.
TEST_F(Host, EveryKindOfImageComesThroughWithItsTransparencyAndDepth) {
    // PNG stores 16-bit samples with the high byte first; tRNS uses two bytes a channel even in
    // 8-bit images, so it is built with this too.
    const auto sixteen = [](std::initializer_list<uint16_t> values) {
        std::string bytes;
        for (uint16_t v : values) bytes += BigEndian(v, 2);
        return bytes;
    };
    // Scales 0..65535 to 0..255 and rounds to the nearest; 32767 is half the divisor. For 0x12FF,
    // which is 4863, (1240065 + 32767) / 65535 gives 19, where taking just the high byte would
    // give 18.
    const auto round = [](uint16_t v) { return static_cast<uint8_t>((v * 255u + 32767u) / 65535u); };
    // The tRNS chunk means two things. In a palette image it lists an alpha for each entry, and
    // entries past its end are opaque, so three bytes for four colours leave the last at 255. In a
    // grey or RGB image it names one colour, and the pixels of exactly that colour become fully
    // transparent.
    const struct {
        const char* what;
        std::string file;
        std::vector<uint8_t> rgba;  // what the input holds, as 8-bit red, green, blue, alpha
        bool deep;
    } cases[] = {
        {"a palette PNG with tRNS",
         MakePng(4, 1, 8, 3, {std::string("\x00\x01\x02\x03", 4)},
                 {{"PLTE", std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xC8\x64\x32", 12)},
                  {"tRNS", std::string("\x00\x55\xAA", 3)}}),
         {255, 0, 0, 0, 0, 255, 0, 85, 0, 0, 255, 170, 200, 100, 50, 255}, false},
        {"a grey PNG with tRNS", MakePng(3, 1, 8, 0, {std::string("\x32\x64\x96", 3)}, {{"tRNS", sixteen({100})}}),
         {50, 50, 50, 255, 100, 100, 100, 0, 150, 150, 150, 255}, false},
        {"an RGB PNG with tRNS", MakePng(2, 1, 8, 2, {"\x0A\x14\x1E\x28\x32\x3C"}, {{"tRNS", sixteen({10, 20, 30})}}),
         {10, 20, 30, 0, 40, 50, 60, 255}, false},
        {"a 16-bit RGB ramp",
         MakePng(3, 1, 16, 2, {sixteen({0x12FF, 0x8080, 0xFFFF, 0x0000, 0x007F, 0x0080, 0x7FFF, 0x8000, 0xFF7F})}),
         {round(0x12FF), round(0x8080), 255, 255, 0, 0, round(0x0080), 255, round(0x7FFF), round(0x8000),
          round(0xFF7F), 255},
         true},
        {"a 16-bit RGBA PNG", MakePng(1, 1, 16, 6, {sixteen({0x12FF, 0x0080, 0xFFFF, 0x1280})}),
         {19, 0, 255, round(0x1280)}, true},
        {"a 16-bit grey PNG", MakePng(2, 1, 16, 0, {sixteen({0x12FF, 0x0080})}), {19, 19, 19, 255, 0, 0, 0, 255}, true},
        {"a 32-bit BI_RGB BMP", MakeBmp32(2, 2, {1, 2, 3, 40, 50, 60, 70, 80, 90, 200, 210, 220}),
         {1, 2, 3, 255, 40, 50, 60, 255, 70, 80, 90, 255, 200, 210, 220, 255}, false},
    };
    // Guards the two things that later lines rely on: that index 3 is still the 16-bit ramp, which
    // the batch below writes out, and that `round` rounds and does not cut.
    ASSERT_EQ(cases[3].rgba[0], 19) << "0x12FF rounds to 19";
    for (const auto& c : cases) {
        // The first byte tells the two formats apart: a BMP starts with "BM" and a PNG with 0x89.
        // Each is written under its matching extension.
        const std::string in = work_ + (c.file[0] == 'B' ? "in.bmp" : "in.png");
        WriteBytes(in, c.file);
        const HostRun run = RunHost("run " + in + " " + work_ + "out.png --mode cyan");
        ASSERT_EQ(run.exitCode, 0u) << c.what << ": " << run.err;
        // Compares two truths, so it fails when the note is missing for a deep image and also when
        // it is given for an 8-bit one.
        EXPECT_EQ(run.err.find("more than 8 bits") != std::string::npos, c.deep) << c.what << ": " << run.err;
        int w, h;
        EXPECT_EQ(Load(work_ + "out.png", &w, &h, 4), Expected(c.rgba, Cyan, 4)) << c.what;
        DeleteFileA(in.c_str());
    }
    // The note comes for each deep file of a batch, not once a run.
    WriteBytes(work_ + "deep1.png", cases[3].file);
    WriteBytes(work_ + "deep2.png", cases[3].file);
    const HostRun batch =
        RunHost("run " + work_ + "deep1.png " + work_ + "deep2.png --out-dir " + work_ + "views --mode red");
    ASSERT_EQ(batch.exitCode, 0u) << batch.err;
    EXPECT_NE(batch.err.find("deep1.png has more than 8 bits"), std::string::npos) << batch.err;
    EXPECT_NE(batch.err.find("deep2.png has more than 8 bits"), std::string::npos) << batch.err;
}

// A GIF's first frame comes out on its logical screen, the rest of the
// screen transparent, as stb (a decoder that is not the host's) shows it;
// of an animation or a multi-page TIFF only the first frame or page is
// converted, and the host says so.
TEST_F(Host, AGifFrameIsPlacedOnItsCanvasAndFurtherFramesOrPagesAreNamed) {
    GifFrame placed{16, 12, 32, 24, {}};
    for (int y = 0; y < placed.height; ++y) {
        // Uses the indexes 0 to 2 only. Index 3 is the transparent one below, so all pixels inside
        // the frame are opaque and alpha changes exactly at its border.
        for (int x = 0; x < placed.width; ++x) placed.pixels.push_back(static_cast<uint8_t>((x + y) % 3));
    }
    WriteBytes(work_ + "placed.gif", MakeGif(64, 48, {placed}, 3));
    const std::string keep = NewSettingsDirectory();
    WriteSettingsFile(keep, "12");  // no mode: the image as decoded
    HostRun run = RunHost("run " + work_ + "placed.gif " + work_ + "placed.png --dir " + keep);
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    int w = 0, h = 0, sw = 0, sh = 0;
    const std::vector<uint8_t> out = Load(work_ + "placed.png", &w, &h, 4);
    const std::vector<uint8_t> reference = Load(work_ + "placed.gif", &sw, &sh, 4);
    ASSERT_EQ(w, 64);
    ASSERT_EQ(h, 48);
    ASSERT_EQ(out.size(), reference.size());
    for (size_t i = 0; i < out.size(); i += 4) {
        EXPECT_EQ(out[i + 3], reference[i + 3]) << "alpha of pixel " << i / 4;
        // The colour under a fully transparent pixel is not seen and decoders may fill it
        // differently, so it is compared only where the reference shows something.
        if (reference[i + 3] != 0) {
            EXPECT_EQ(std::vector<uint8_t>(out.begin() + i, out.begin() + i + 3),
                      std::vector<uint8_t>(reference.begin() + i, reference.begin() + i + 3))
                << "pixel " << i / 4;
        }
    }
    // A GIF with a single frame has nothing left out, so no note may appear.
    EXPECT_EQ(run.err, "");

    // A three-page TIFF: its first page, and the same line.
    int width, height;
    const std::vector<uint8_t> first = SampleRgb(&width, &height);
    std::vector<uint8_t> other = first;
    // The further pages hold the inverse of the first, so a result made from the wrong page cannot
    // match.
    for (uint8_t& byte : other) byte = static_cast<uint8_t>(255 - byte);
    WriteBytes(work_ + "pages.tif", MakeTiff(width, height, {first, other, other}));
    run = RunHost("run " + work_ + "pages.tif " + work_ + "pages.png --mode magenta");
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_NE(run.err.find("pages.tif: only the first of its 3 frames or pages is converted"), std::string::npos)
        << run.err;
    EXPECT_EQ(Load(work_ + "pages.png", &w, &h), Expected(first, Magenta));

    const GifFrame whole{0, 0, 4, 4, std::vector<uint8_t>(16, 1)};
    // Three frames in plain colours, index 1, then 2, then 1 again, each filling the whole screen.
    // What is checked here is the count in the message.
    WriteBytes(work_ + "animated.gif", MakeGif(4, 4, {whole, {0, 0, 4, 4, std::vector<uint8_t>(16, 2)}, whole}));
    run = RunHost("run " + work_ + "animated.gif " + work_ + "animated.png --mode red");
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_NE(run.err.find("animated.gif: only the first of its 3 frames or pages is converted"), std::string::npos)
        << run.err;
}

// JPEG is asked for at quality 0.95 with 4:4:4 chroma; where the encoder
// writes something else, the host says so. Read here from the file's own
// headers: the first luminance quantiser (2 at quality 95 on the usual
// scale, 8 at 75) and the first component's sampling (0x11 for 4:4:4).
TEST_F(Host, AJpegEncoderThatIgnoresItsOptionsIsNamed) {
    int width, height;
    const std::vector<uint8_t> sample = SampleRgb(&width, &height);
    ASSERT_TRUE(stbi_write_png((work_ + "in.png").c_str(), width, height, 3, sample.data(), width * 3));
    const HostRun run = RunHost("run " + work_ + "in.png " + work_ + "out.jpg --mode red");
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    const std::string jpeg = ReadWholeFile(work_ + "out.jpg");
    // 0xFFDB starts a quantiser table and 0xFFC0 the frame header of a baseline JPEG; the first of
    // each is used.
    const size_t table = jpeg.find("\xFF\xDB"), frame = jpeg.find("\xFF\xC0");
    ASSERT_NE(table, std::string::npos);
    ASSERT_NE(frame, std::string::npos);
    // The first quantiser comes after two bytes of marker, two of length and one with the table's
    // number. The first component's sampling lies at 11: marker 2, length 2, depth 1, height 2,
    // width 2, component count 1, then the component's id.
    const int quantiser = static_cast<uint8_t>(jpeg[table + 5]);
    const int sampling = static_cast<uint8_t>(jpeg[frame + 11]);
    // Up to 3 is accepted for the quantiser, which leaves a little room around the 2 expected at
    // this quality.
    const bool asked = quantiser <= 3 && sampling == 0x11;
    // Works in both directions: the note must be there when the encoder went its own way, and must
    // be absent when it did what it was asked.
    EXPECT_EQ(run.err.find("ignored quality 95") == std::string::npos, asked)
        << "quantiser " << quantiser << ", sampling " << sampling << ": " << run.err;
    if (!asked) {
        EXPECT_NE(run.err.find(quantiser == 8 ? "quality about 75" : "quality about"), std::string::npos) << run.err;
    }
}

// The PNG chunks of a file, in order: type and data.
std::vector<std::pair<std::string, std::string>> PngChunks(const std::string& png) {
    std::vector<std::pair<std::string, std::string>> chunks;
    // Starts after the 8-byte signature and needs at least the 12 bytes that an empty chunk takes.
    // The checksum is stepped over and not verified.
    for (size_t at = 8; at + 12 <= png.size();) {
        // Each byte is made unsigned before it is shifted; a plain char of 0x80 or more could be
        // negative and would spoil the higher bytes.
        const uint32_t length = (uint32_t{static_cast<uint8_t>(png[at])} << 24) | (uint32_t{static_cast<uint8_t>(png[at + 1])} << 16) |
                                (uint32_t{static_cast<uint8_t>(png[at + 2])} << 8) | static_cast<uint8_t>(png[at + 3]);
        chunks.emplace_back(png.substr(at + 4, 4), png.substr(at + 8, length));
        at += 12 + length;
    }
    return chunks;
}

std::string ChunkData(const std::string& png, const std::string& type) {
    for (const auto& [name, data] : PngChunks(png)) {
        if (name == type) return data;
    }
    // A text that no chunk in these tests contains, so a missing chunk can be told from an empty
    // one. The first chunk of the type wins when there are several.
    return "<none>";
}

// The JPEG segment with this marker whose data starts with `signature`.
std::string JpegSegmentData(const std::string& jpeg, int marker, const std::string& signature) {
    // Starts behind the two bytes that open a JPEG and goes from segment to segment. It must stop
    // at 0xDA, because compressed data follows there which is not divided into segments with
    // lengths.
    for (size_t at = 2; at + 4 <= jpeg.size() && static_cast<uint8_t>(jpeg[at]) == 0xFF;) {
        const int found = static_cast<uint8_t>(jpeg[at + 1]);
        if (found == 0xDA) break;
        const size_t length = (size_t{static_cast<uint8_t>(jpeg[at + 2])} << 8) | static_cast<uint8_t>(jpeg[at + 3]);
        // The stored length includes its own two bytes but not the marker. A length of 16 means 14
        // bytes of data, and the next marker lies 18 bytes further on.
        const std::string data = jpeg.substr(at + 4, length - 2);
        // Several kinds of data share one marker, so the signature decides; it is cut off, and the
        // caller gets what follows it.
        if (found == marker && data.compare(0, signature.size(), signature) == 0) return data.substr(signature.size());
        at += 2 + length;
    }
    return "<none>";
}

// A number of a TIFF, in its byte order.
uint32_t TiffNumber(const std::string& tiff, size_t at, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        // The first letter, 'I' or 'M', tells the order. For the bytes 01 12 in an 'M' file, i = 0
        // takes the 12 and i = 1 the 01 as the higher byte, which gives 0x0112, or 274. The same
        // reader works for EXIF data, which is built as a TIFF.
        value |= uint32_t{static_cast<uint8_t>(tiff[at + (tiff[0] == 'I' ? i : bytes - 1 - i)])} << (8 * i);
    }
    return value;
}

// Where the entry of `tag` in a TIFF's first directory lies; 0 when it has none.
size_t TiffEntry(const std::string& tiff, int tag) {
    // Bytes 4 to 7 hold the offset of the first directory: a two-byte count, then 12 bytes an
    // entry. An offset of 0 can mean "none" because the file's header lies there.
    const uint32_t ifd = TiffNumber(tiff, 4, 4);
    for (uint32_t i = 0, count = TiffNumber(tiff, ifd, 2); i < count; ++i) {
        if (static_cast<int>(TiffNumber(tiff, ifd + 2 + 12 * i, 2)) == tag) return ifd + 2 + 12 * i;
    }
    return 0;
}

// A SHORT tag's value; -1 when the page has none.
int TiffShort(const std::string& tiff, int tag) {
    const size_t entry = TiffEntry(tiff, tag);
    // A single SHORT stands in the first two bytes of the entry's value. Reading four would work
    // for 'I' files only; in an 'M' file the number would land in the upper half.
    return entry == 0 ? -1 : static_cast<int>(TiffNumber(tiff, entry + 8, 2));
}

// A RATIONAL tag's value, as a whole number; -1 when the page has none.
int TiffRational(const std::string& tiff, int tag) {
    const size_t entry = TiffEntry(tiff, tag);
    if (entry == 0) return -1;
    // A RATIONAL takes eight bytes and so never fits in its entry; what stands there is the offset
    // of a numerator and a denominator of four bytes each.
    const uint32_t at = TiffNumber(tiff, entry + 8, 4), denominator = TiffNumber(tiff, at + 4, 4);
    // Rounds to the nearest whole number, since an encoder may store 300 as a fraction slightly
    // beside it: 2999 / 10 becomes (2999 + 5) / 10 = 300.
    return denominator == 0 ? -1 : static_cast<int>((TiffNumber(tiff, at, 4) + denominator / 2) / denominator);
}

// An UNDEFINED tag's bytes (a profile); "<none>" when the page has none.
std::string TiffUndefined(const std::string& tiff, int tag) {
    const size_t entry = TiffEntry(tiff, tag);
    if (entry == 0) return "<none>";
    const uint32_t count = TiffNumber(tiff, entry + 4, 4);
    // Up to four bytes stand in the entry itself; a longer value lies at the offset found there.
    return count <= 4 ? tiff.substr(entry + 8, count) : tiff.substr(TiffNumber(tiff, entry + 8, 4), count);
}

// An ICC profile of `bytes` bytes describing `space` ("RGB ", "CMYK", "GRAY"): the header, then filler.
std::string IccProfile(const std::string& space, size_t bytes = 600) {
    // The fields that place a profile: its size in bytes 0 to 3, the colour space at 16, and
    // "acsp" at 36, the mark by which ICC files are known. The twelve zeros between them are the
    // date.
    std::string profile = BigEndian(static_cast<uint32_t>(bytes), 4) + "test" + BigEndian(0x04300000, 4) + "mntr" + space +
                          "XYZ " + std::string(12, '\0') + "acsp";
    profile.resize(128, '\0');
    // The filler varies, so a profile that was cut or put together in the wrong order would not
    // compare equal.
    for (size_t i = profile.size(); i < bytes; ++i) profile += static_cast<char>(i * 7);
    return profile;
}

// An input's ICC profile, resolution and EXIF (orientation 6: a phone held
// upright) reach each output that can hold them, read back with readers of
// our own; what an output cannot hold is named in one line.
TEST_F(Host, ProfileResolutionAndExifGoWithTheImage) {
    std::string profile = IccProfile("RGB ");
    int zlibSize = 0;
    unsigned char* zlib = stbi_zlib_compress(reinterpret_cast<unsigned char*>(profile.data()),
                                             static_cast<int>(profile.size()), &zlibSize, 8);
    const std::string compressed(reinterpret_cast<char*>(zlib), zlibSize);
    free(zlib);
    // A whole EXIF block in 26 bytes: an 8-byte header in 'M' order, a count of one, one 12-byte
    // entry with tag 0x0112, type SHORT and value 6, and a zero for no further directory. The
    // length is given because of the many zero bytes.
    const std::string exif("MM\x00\x2A\x00\x00\x00\x08\x00\x01\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00\x00\x00\x00\x00", 26);
    // 11811 pixels a metre are 300 an inch, as 11811 * 0.0254 is 299.9994. The last byte says that
    // the unit is the metre.
    const std::string dpi300 = BigEndian(11811, 4) + BigEndian(11811, 4) + '\x01';
    // An iCCP chunk holds a name, a zero, a byte for the compression method and the zlib data, so
    // "camera\0\0" is the name, its end and method 0.
    WriteBytes(work_ + "in.png", MakePng(2, 2, 8, 2, {"\x0A\x14\x1E\x28\x32\x3C", "\x46\x50\x5A\x64\x6E\x78"},
                                         {{"iCCP", std::string("camera\0\0", 8) + compressed},
                                          {"pHYs", dpi300},
                                          {"gAMA", BigEndian(45455, 4)},
                                          {"eXIf", exif}}));
    for (const char* extension : {"png", "jpg", "tif", "bmp"}) {
        const std::string out = work_ + "out." + extension;
        const HostRun run = RunHost("run " + work_ + "in.png " + out + " --mode red");
        ASSERT_EQ(run.exitCode, 0u) << run.err;
        const std::string bytes = ReadWholeFile(out);
        const std::string kind = extension;
        if (kind == "png") {
            // Equal down to the compressed bytes: from PNG to PNG the profile keeps its name and
            // its stream.
            EXPECT_EQ(ChunkData(bytes, "iCCP"), std::string("camera\0\0", 8) + compressed);
            EXPECT_EQ(ChunkData(bytes, "eXIf"), exif);
            EXPECT_EQ(ChunkData(bytes, "pHYs"), dpi300);
            EXPECT_NE(run.err.find("not carried over from " + work_ + "in.png: gAMA\n"), std::string::npos) << run.err;
        } else if (kind == "jpg") {
            EXPECT_EQ(JpegSegmentData(bytes, 0xE1, std::string("Exif\0\0", 6)), exif);
            // Past the signature come two bytes of version, then the unit, 1 for inches, and two
            // densities of 0x012C, which is 300.
            EXPECT_EQ(JpegSegmentData(bytes, 0xE0, std::string("JFIF\0", 5)).substr(2, 5), std::string("\x01\x01\x2C\x01\x2C", 5))
                << "JFIF density: 300 x 300 dots an inch";
            // The PNG's compressed profile, inflated, in one APP2 segment.
            EXPECT_EQ(JpegSegmentData(bytes, 0xE2, std::string("ICC_PROFILE\0", 12)), std::string("\x01\x01", 2) + profile);
            EXPECT_NE(run.err.find("not carried over from " + work_ + "in.png: gAMA\n"), std::string::npos) << run.err;
        } else if (kind == "tif") {
            EXPECT_EQ(TiffRational(bytes, 282), 300) << "XResolution";
            // Asked for Deflate; an encoder that writes it uncompressed is named.
            const int compression = TiffShort(bytes, 259);
            EXPECT_TRUE(compression == 8 || compression == 1) << compression;
            // As with JPEG's options, the note and the fact must agree: it appears exactly when
            // the tag says 1, which is no compression.
            EXPECT_EQ(run.err.find("wrote it uncompressed") != std::string::npos, compression == 1) << run.err;
            // The profile and the orientation in its directory; the rest of EXIF is not.
            EXPECT_EQ(TiffShort(bytes, 274), 6) << "Orientation";
            EXPECT_EQ(TiffUndefined(bytes, 34675), profile);
            EXPECT_NE(run.err.find("not carried over from " + work_ + "in.png: gAMA, EXIF\n"), std::string::npos) << run.err;
        } else {
            int32_t perMetre = 0;
            // The horizontal resolution lies at byte 38: 14 of the file header and 24 into the
            // information header.
            memcpy(&perMetre, &bytes[38], 4);
            EXPECT_EQ(perMetre, 11811) << "biXPelsPerMeter";
            EXPECT_NE(run.err.find("gAMA, the ICC profile, EXIF (its orientation too)"), std::string::npos) << run.err;
        }
    }
    // A JPEG's profile and EXIF into a PNG: the profile stored in iCCP.
    int width, height;
    const std::vector<uint8_t> sample = SampleRgb(&width, &height);
    ASSERT_TRUE(stbi_write_jpg((work_ + "plain.jpg").c_str(), width, height, 3, sample.data(), 90));
    std::string jpeg = ReadWholeFile(work_ + "plain.jpg");
    const auto segment = [](int marker, const std::string& data) {
        const size_t length = data.size() + 2;
        // The length counts its own two bytes besides the data, high byte first. The ICC segment
        // below has 600 + 14 + 2 = 616, stored as 02 68.
        return std::string{'\xFF', static_cast<char>(marker), static_cast<char>(length >> 8), static_cast<char>(length & 255)} + data;
    };
    // Position 2 is right after the marker that opens the file, so both segments come before
    // everything stb wrote.
    jpeg.insert(2, segment(0xE1, std::string("Exif\0\0", 6) + exif) +
                       segment(0xE2, std::string("ICC_PROFILE\0\x01\x01", 14) + profile));
    WriteBytes(work_ + "tagged.jpg", jpeg);
    const HostRun run = RunHost("run " + work_ + "tagged.jpg " + work_ + "from-jpeg.png --mode red");
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    const std::string png = ReadWholeFile(work_ + "from-jpeg.png");
    EXPECT_EQ(ChunkData(png, "eXIf"), exif);
    const std::string iccp = ChunkData(png, "iCCP");
    const size_t zero = iccp.find('\0');
    ASSERT_NE(zero, std::string::npos) << "no iCCP chunk";
    int inflatedSize = 0;
    // The zlib data starts two bytes after the name's end: the zero itself and the method byte.
    // The profile is inflated before comparing because the same data can be compressed in more
    // than one way.
    char* inflated = stbi_zlib_decode_malloc(iccp.data() + zero + 2, static_cast<int>(iccp.size() - zero - 2), &inflatedSize);
    ASSERT_NE(inflated, nullptr);
    EXPECT_EQ(std::string(inflated, inflatedSize), profile);
    free(inflated);
    EXPECT_EQ(run.err.find("not carried over"), std::string::npos) << run.err;
}

// A BMP of the sample's pixels with an information header of `headerBytes`:
// OS/2's 12 bytes (24-bit rows), or 52 and 56 bytes with their colour masks
// (32-bit rows, BI_BITFIELDS); bottom row first, rows padded to four bytes.
std::string MakeBmpWithHeader(int width, int height, const std::vector<uint8_t>& rgb, uint32_t headerBytes) {
    const int bits = headerBytes == 12 ? 24 : 32;
    // Rows are rounded up to whole groups of 32 bits. Seven pixels of 24 bits are 168 bits, so
    // (168 + 31) / 32 * 4 = 24 bytes, of which 21 are pixels. The pixels start after the 14-byte
    // file header and the chosen header, at 26 for OS/2.
    const uint32_t stride = (width * bits + 31) / 32 * 4, pixelsAt = 14 + headerBytes;
    std::string header = LittleEndian(headerBytes, 4);
    if (headerBytes == 12) {
        // The 12-byte header stores width and height in two bytes each; the longer ones use four,
        // so a reader must look at the header's size first.
        header += LittleEndian(width, 2) + LittleEndian(height, 2) + LittleEndian(1, 2) + LittleEndian(24, 2);
    } else {
        // The 3 is BI_BITFIELDS. The masks for red, green and blue come right after the usual 40
        // bytes and here are part of the header, which makes 52.
        header += LittleEndian(width, 4) + LittleEndian(height, 4) + LittleEndian(1, 2) + LittleEndian(32, 2) +
                  LittleEndian(3, 4) + LittleEndian(stride * height, 4) + LittleEndian(2835, 4) + LittleEndian(2835, 4) +
                  LittleEndian(0, 4) + LittleEndian(0, 4) + LittleEndian(0xFF0000, 4) + LittleEndian(0xFF00, 4) +
                  LittleEndian(0xFF, 4);
        if (headerBytes == 56) header += LittleEndian(0, 4);  // no alpha
    }
    std::string bmp = "BM" + LittleEndian(pixelsAt + stride * height, 4) + LittleEndian(0, 4) + LittleEndian(pixelsAt, 4) + header;
    for (int y = height - 1; y >= 0; --y) {
        std::string row;
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = &rgb[3 * (y * width + x)];
            row += {static_cast<char>(p[2]), static_cast<char>(p[1]), static_cast<char>(p[0])};
            if (bits == 32) row += '\0';
        }
        // Adds the padding of a 24-bit row. With 32 bits a row already has its full length, and
        // this changes nothing.
        row.resize(stride, '\0');
        bmp += row;
    }
    return bmp;
}

// An RGB TIFF of one strip, little-endian, with `compression` (tag 259),
// the profile (tag 34675) and the orientation (tag 274) when given.
std::string MakeTaggedTiff(int width, int height, const std::string& strip, int compression, const std::string& profile,
                           int orientation) {
    struct Entry {
        int tag, type;
        uint32_t count;
        std::string value;  // four bytes, or the bytes that lie after the directory
    };
    // Compression 7 is JPEG, whose data holds brightness and colour differences, so the colour tag
    // says 6 for it and 2, RGB, otherwise. Tag 273, the strip's place, is left empty because it
    // depends on how many entries there will be.
    std::vector<Entry> entries = {{256, 4, 1, LittleEndian(width, 4)},  {257, 4, 1, LittleEndian(height, 4)},
                                  {258, 3, 3, LittleEndian(8, 2) + LittleEndian(8, 2) + LittleEndian(8, 2)},
                                  {259, 3, 1, LittleEndian(compression, 4)}, {262, 3, 1, LittleEndian(compression == 7 ? 6 : 2, 4)},
                                  {273, 4, 1, ""}, {277, 3, 1, LittleEndian(3, 4)}, {278, 4, 1, LittleEndian(height, 4)},
                                  {279, 4, 1, LittleEndian(static_cast<uint32_t>(strip.size()), 4)}, {284, 3, 1, LittleEndian(1, 4)}};
    // Keeps the tags in rising order: six entries, up to 273, come before 274. The profile's tag
    // is larger than all the others and can go to the end.
    if (orientation != 0) entries.insert(entries.begin() + 6, {274, 3, 1, LittleEndian(orientation, 4)});
    if (!profile.empty()) entries.push_back({34675, 7, static_cast<uint32_t>(profile.size()), profile});
    // The first byte behind the directory. With ten entries that is 8 + 2 + 120 + 4 = 134; each
    // optional tag moves it by 12.
    const uint32_t directory = 8, after = directory + 2 + 12 * static_cast<uint32_t>(entries.size()) + 4;
    std::string values, list = LittleEndian(static_cast<uint32_t>(entries.size()), 2);
    for (const Entry& e : entries) {
        std::string value = e.value;
        if (e.tag == 273) value = LittleEndian(after, 4);  // the strip lies first after the directory
        // Values of more than four bytes are collected to follow the strip. The offset must be
        // taken before the value is added, as it is the end of what has been collected so far.
        if (value.size() > 4) {
            const uint32_t at = after + static_cast<uint32_t>(strip.size() + values.size());
            values += value;
            value = LittleEndian(at, 4);
        }
        list += LittleEndian(e.tag, 2) + LittleEndian(e.type, 2) + LittleEndian(e.count, 4) + value;
    }
    return "II" + LittleEndian(42, 2) + LittleEndian(directory, 4) + list + LittleEndian(0, 4) + strip + values;
}

// Files as other programs write them: bytes after a JPEG's end or a GIF's
// trailer, the BMP headers of OS/2 and of the colour masks, a TIFF of a
// compression the platform may not decode. Each converts, or fails in one
// line that names the file's format and what is wrong with it; cut files
// are refused by their structure before any decoder sees them.
TEST_F(Host, FilesOtherProgramsWriteConvertAndCutOnesAreNamed) {
    int width, height;
    const std::vector<uint8_t> sample = SampleRgb(&width, &height);
    ASSERT_TRUE(stbi_write_jpg((work_ + "plain.jpg").c_str(), width, height, 3, sample.data(), 95));
    const std::string jpeg = ReadWholeFile(work_ + "plain.jpg");
    std::vector<uint8_t> rgb;
    for (size_t i = 0; i < sample.size(); ++i) rgb.push_back(sample[i]);
    std::string strip(rgb.begin(), rgb.end());
    // The file ends with the six bytes of the sample depths, after the strip. Cutting ten bytes
    // off for cut.tif therefore also takes the last four of the strip.
    const std::string tiff = MakeTaggedTiff(width, height, strip, 1, "", 0);
    // For cut.gif, 30 bytes end inside the frame's description: header, screen and palette take 6
    // + 7 + 12 = 25, and the description needs ten more.
    const struct {
        const char* name;
        std::string bytes;
        bool exact;           // the pixels are the sample's (a lossless file)
        const char* failure;  // "" when it converts
    } cases[] = {
        {"trailing.jpg", jpeg + std::string(4096, '\x33'), false, ""},
        {"trailing.gif", MakeGif(4, 2, {{0, 0, 4, 2, {0, 1, 2, 3, 3, 2, 1, 0}}}) + std::string(100, '\0'), false, ""},
        {"os2.bmp", MakeBmpWithHeader(width, height, sample, 12), true, ""},
        {"masks52.bmp", MakeBmpWithHeader(width, height, sample, 52), true, ""},
        {"masks56.bmp", MakeBmpWithHeader(width, height, sample, 56), true, ""},
        {"whole.tif", tiff, true, ""},
        {"cut.tif", tiff.substr(0, tiff.size() - 10), false,
         "cut.tif: a truncated or damaged TIFF file: it ends inside its image data (strip 1 of 1)"},
        {"cut.gif", MakeGif(4, 2, {{0, 0, 4, 2, {0, 1, 2, 3, 3, 2, 1, 0}}}).substr(0, 30), false,
         "cut.gif: a truncated or damaged GIF file: it ends inside an image"},
    };
    for (const auto& c : cases) {
        WriteBytes(work_ + c.name, c.bytes);
        const HostRun run = RunHost("run " + work_ + c.name + " " + work_ + "out.png --mode red");
        // A case with a failure text takes this branch and must leave no output; the others go on
        // to be decoded.
        if (*c.failure != '\0') {
            EXPECT_EQ(run.exitCode, 1u) << c.name;
            EXPECT_NE(run.err.find(c.failure), std::string::npos) << c.name << ": " << run.err;
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.name << ": " << run.err;
            EXPECT_FALSE(Exists(work_ + "out.png")) << c.name;
            continue;
        }
        ASSERT_EQ(run.exitCode, 0u) << c.name << ": " << run.err;
        int w = 0, h = 0;
        const std::vector<uint8_t> out = Load(work_ + "out.png", &w, &h);
        EXPECT_FALSE(out.empty()) << c.name;
        // The JPEG is lossy, and the GIF has its own pixels, so for those two it is enough that
        // the output decodes.
        if (c.exact) {
            EXPECT_EQ(w, width);
            EXPECT_EQ(out, Expected(sample, Red)) << c.name;
        }
        // Removes the output so that the next case cannot pass, or fail, because of an older
        // out.png.
        DeleteFileA((work_ + "out.png").c_str());
    }
    // JPEG compression inside a TIFF: converted where the platform decodes
    // it, else named with its compression.
    WriteBytes(work_ + "jpeg-in.tif", MakeTaggedTiff(width, height, jpeg, 7, "", 0));
    const HostRun run = RunHost("run " + work_ + "jpeg-in.tif " + work_ + "out.png --mode red");
    // Both outcomes are accepted, as they depend on the platform's TIFF decoder, but a failure
    // must name the file, the format and the compression.
    if (run.exitCode != 0) {
        EXPECT_NE(run.err.find("jpeg-in.tif: "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("JPEG (7)"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("TIFF"), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
}

// An output carries only the metadata that still describes its pixels,
// which are RGB: a CMYK or grey profile is dropped with a line saying why; a
// TIFF's profile and orientation reach every output that holds them; a
// resolution is written only where the input declares one.
TEST_F(Host, MetadataGoesOnlyWhereItStillDescribesThePixels) {
    int width, height;
    const std::vector<uint8_t> sample = SampleRgb(&width, &height);
    // A grey PNG with a grey profile; an RGB JPEG with a CMYK one.
    std::vector<uint8_t> grey(sample.begin(), sample.begin() + width * height);
    // The first 35 bytes of the sample serve as 35 grey values; what they show does not matter,
    // only that the file is a one-channel PNG.
    ASSERT_TRUE(stbi_write_png((work_ + "grey.png").c_str(), width, height, 1, grey.data(), width));
    std::string greyPng = ReadWholeFile(work_ + "grey.png");
    const std::string greyProfile = IccProfile("GRAY");
    int zlibSize = 0;
    unsigned char* zlib = stbi_zlib_compress(reinterpret_cast<unsigned char*>(const_cast<char*>(greyProfile.data())),
                                             static_cast<int>(greyProfile.size()), &zlibSize, 8);
    // Byte 33 is the end of IHDR, after 8 bytes of signature and 4 + 4 + 13 + 4 for the chunk. A
    // profile must come before the image data.
    greyPng.insert(33, PngChunk("iCCP", std::string("grey\0\0", 6) + std::string(reinterpret_cast<char*>(zlib), zlibSize)));
    free(zlib);
    WriteBytes(work_ + "grey-icc.png", greyPng);
    ASSERT_TRUE(stbi_write_jpg((work_ + "plain.jpg").c_str(), width, height, 3, sample.data(), 90));
    std::string cmyk = ReadWholeFile(work_ + "plain.jpg");
    const std::string cmykProfile = IccProfile("CMYK");
    // The profile, the 14 bytes of signature and numbering, and the length's own two bytes.
    const size_t length = cmykProfile.size() + 16;
    cmyk.insert(2, std::string{'\xFF', '\xE2', static_cast<char>(length >> 8), static_cast<char>(length & 255)} +
                       std::string("ICC_PROFILE\0\x01\x01", 14) + cmykProfile);
    WriteBytes(work_ + "cmyk-icc.jpg", cmyk);
    // Each profile fits the file or claims a space that the output no longer has; in both cases
    // the pixels written are RGB and the profile would describe them wrongly.
    const struct {
        const char* in;
        const char* space;
    } mismatched[] = {{"grey-icc.png", "a grey profile"}, {"cmyk-icc.jpg", "a CMYK profile"}};
    for (const auto& c : mismatched) {
        for (const char* extension : {"png", "jpg"}) {
            const std::string out = work_ + "out." + extension;
            const HostRun run = RunHost("run " + work_ + c.in + " " + out + " --mode magenta");
            ASSERT_EQ(run.exitCode, 0u) << run.err;
            const std::string bytes = ReadWholeFile(out);
            EXPECT_EQ(std::string(extension) == "png" ? ChunkData(bytes, "iCCP")
                                                      : JpegSegmentData(bytes, 0xE2, std::string("ICC_PROFILE\0", 12)),
                      "<none>")
                << c.in << " to " << extension;
            EXPECT_NE(run.err.find(std::string(": the ICC profile (") + c.space + ", and the pixels written are RGB)\n"),
                      std::string::npos)
                << run.err;
        }
    }
    // A TIFF with an RGB profile, turned a quarter (orientation 6), and no resolution.
    const std::string profile = IccProfile("RGB ");
    // The strip is the sample uncompressed, and no resolution tags are written, so a resolution in
    // an output would be made up.
    WriteBytes(work_ + "scan.tif", MakeTaggedTiff(width, height, std::string(sample.begin(), sample.end()), 1, profile, 6));
    for (const char* extension : {"png", "jpg", "tif", "bmp"}) {
        const std::string out = work_ + "scan-out." + extension;
        const HostRun run = RunHost("run " + work_ + "scan.tif " + out + " --mode red");
        ASSERT_EQ(run.exitCode, 0u) << run.err;
        const std::string bytes = ReadWholeFile(out), kind = extension;
        if (kind == "png") {
            const std::string iccp = ChunkData(bytes, "iCCP");
            const size_t zero = iccp.find('\0');
            ASSERT_NE(zero, std::string::npos) << "no iCCP chunk";
            int size = 0;
            char* inflated = stbi_zlib_decode_malloc(iccp.data() + zero + 2, static_cast<int>(iccp.size() - zero - 2), &size);
            ASSERT_NE(inflated, nullptr);
            EXPECT_EQ(std::string(inflated, size), profile);
            free(inflated);
            // A PNG has no orientation of its own, so it travels in an EXIF chunk. That block is a
            // small TIFF, and the TIFF reader is used on it.
            EXPECT_EQ(TiffShort(ChunkData(bytes, "eXIf"), 274), 6) << "the orientation in EXIF";
            EXPECT_EQ(ChunkData(bytes, "pHYs"), "<none>") << "no resolution where the input declares none";
            int w, h;
            // The orientation is passed on as a tag; if the pixels were turned as well, a viewer
            // would turn the image twice.
            EXPECT_EQ(Load(out, &w, &h), Expected(sample, Red)) << "the pixels are not turned";
        } else if (kind == "jpg") {
            EXPECT_EQ(JpegSegmentData(bytes, 0xE2, std::string("ICC_PROFILE\0", 12)), std::string("\x01\x01", 2) + profile);
            EXPECT_EQ(TiffShort(JpegSegmentData(bytes, 0xE1, std::string("Exif\0\0", 6)), 274), 6);
        } else if (kind == "tif") {
            EXPECT_EQ(TiffShort(bytes, 274), 6);
            EXPECT_EQ(TiffUndefined(bytes, 34675), profile);
            EXPECT_EQ(TiffShort(bytes, 296), 1) << "ResolutionUnit: no absolute unit";
        } else {
            int32_t perMetre = -1;
            memcpy(&perMetre, &bytes[38], 4);
            EXPECT_EQ(perMetre, 0) << "biXPelsPerMeter: none declared";
            EXPECT_NE(run.err.find("not carried over from " + work_ + "scan.tif: the ICC profile, the orientation\n"),
                      std::string::npos)
                << run.err;
        }
        // Of the four outputs just BMP has no place for these data, so the others must not report
        // a loss.
        if (kind != "bmp") {
            EXPECT_EQ(run.err.find("not carried over"), std::string::npos) << kind << ": " << run.err;
        }
    }
}

// The ways a batch names its inputs: patterns, expanded and sorted as
// Explorer sorts; @LIST files of UTF-8 paths; folders, and with --recursive
// a tree of three levels into the same subfolders. Each run reaches exactly
// the expected files, in order.
TEST_F(Host, PatternsListsAndFoldersReachExactlyTheirFiles) {
    int width, height;
    const std::vector<uint8_t> sample = SampleRgb(&width, &height);
    const std::string tree = work_ + "tree\\";
    // Parents are listed before their children, because CreateDirectoryA makes one level at a
    // time.
    for (const char* folder : {"", "a\\", "a\\b\\"}) CreateDirectoryA((tree + folder).c_str(), nullptr);
    for (const char* name : {"x1.png", "x10.png", "x2.png", "y.bmp", "a\\in a.png", "a\\b\\deep.jpg"}) {
        ASSERT_TRUE(stbi_write_png((work_ + "sample.png").c_str(), width, height, 3, sample.data(), width * 3));
        // The same PNG bytes go under all the names, y.bmp and deep.jpg included, so an input must
        // be recognised by its content and not by its extension.
        CopyTo(work_ + "sample.png", tree + name);
    }
    CopyTo(work_ + "sample.png", tree + "caf\xC3\xA9.png");
    WriteBytes(tree + "notes.txt", "not an image, and not taken for one\n");
    // Packs the special cases of a list into one file: a byte order mark at the start, both kinds
    // of line end, an empty line, and a name outside ASCII.
    WriteBytes(work_ + "list.txt", "\xEF\xBB\xBF" + tree + "x2.png\r\n\r\n" + tree + "caf\xC3\xA9.png\n");

    // The lines a run printed, without what is common to them.
    const auto wrote = [](const std::string& out, const std::string& folder) {
        std::vector<std::string> names;
        for (size_t at = 0; (at = out.find("wrote " + folder, at)) != std::string::npos;) {
            // The 6 is the length of "wrote ". The name runs from after the folder to the " ("
            // before the mode, so a.png in a subfolder comes out as "a\\..." with its path.
            const size_t from = at + 6 + folder.size(), end = out.find(" (", from);
            names.push_back(out.substr(from, end - from));
            at = end;
        }
        return names;
    };
    // Digits in names are ordered by value, so x2 comes before x10. Files that lie in the folder
    // itself come before those of its subfolders, and notes.txt is expected nowhere.
    const struct {
        std::string arguments;
        std::vector<std::string> outputs;  // under the case's --out-dir, in the order written
    } cases[] = {
        {"\"" + tree + "x*.png\"", {"x1.png", "x2.png", "x10.png"}},
        {"\"" + tree + "x?.png\" \"" + tree + "*.bmp\"", {"x1.png", "x2.png", "y.bmp"}},
        {"@" + work_ + "list.txt", {"x2.png", "caf\xC3\xA9.png"}},
        {tree, {"caf\xC3\xA9.png", "x1.png", "x2.png", "x10.png", "y.bmp"}},
        {tree + " --recursive",
         {"caf\xC3\xA9.png", "x1.png", "x2.png", "x10.png", "y.bmp", "a\\in a.png", "a\\b\\deep.jpg"}},
    };
    int run = 0;
    for (const auto& c : cases) {
        // Each case has a folder of its own. Several cases give the same names, and a batch
        // without --overwrite refuses files that exist.
        const std::string views = work_ + "views" + std::to_string(++run) + "\\";
        const HostRun result = RunHost("run " + c.arguments + " --out-dir " + views + " --mode red");
        ASSERT_EQ(result.exitCode, 0u) << c.arguments << ": " << result.err;
        EXPECT_EQ(wrote(result.out, views), c.outputs) << c.arguments << ":\n" << result.out;
        for (const std::string& output : c.outputs) EXPECT_TRUE(Exists(views + output)) << views + output;
    }
    const HostRun none = RunHost("run \"" + tree + "q*.png\" --out-dir " + work_ + "none --mode red");
    EXPECT_EQ(none.exitCode, 1u);
    EXPECT_NE(none.err.find("no file matches " + tree + "q*.png"), std::string::npos) << none.err;
    // A pattern without a match is found before anything is created, so not even the output folder
    // may appear.
    EXPECT_FALSE(Exists(work_ + "none"));
}

// --mode all decodes its input once for six passes: the same bytes as six
// runs of one mode each.
TEST_F(Host, AllSixViewsFromOneDecodeMatchSixSingleRuns) {
    int width, height;
    const std::vector<uint8_t> sample = SampleRgb(&width, &height, 4);
    ASSERT_TRUE(stbi_write_png((work_ + "in.png").c_str(), width, height, 4, sample.data(), width * 4));
    // With --mode all the mode's name is put before the extension, so all.png itself is a pattern
    // for names such as all.red.png.
    const HostRun all = RunHost("run " + work_ + "in.png " + work_ + "all.png --mode all");
    ASSERT_EQ(all.exitCode, 0u) << all.err;
    for (const ModeInfo& mode : kModes) {
        const std::string single = work_ + "single." + mode.name + ".png";
        const HostRun run = RunHost("run " + work_ + "in.png " + single + " --mode " + mode.name);
        ASSERT_EQ(run.exitCode, 0u) << run.err;
        // Compares whole files and not pixels: the encoder must also get the same input and
        // settings on both ways.
        EXPECT_EQ(ReadWholeFile(work_ + "all." + mode.name + ".png"), ReadWholeFile(single)) << mode.name;
    }
}

// On a pipe or a file a batch prints one line a finished file and nothing a
// terminal would be needed for; --quiet prints none of it.
TEST_F(Host, ProgressOnAPipeIsOneLineAFileAndQuietIsNone) {
    int width, height;
    const std::vector<uint8_t> sample = SampleRgb(&width, &height);
    std::string inputs;
    for (const char* name : {"a.png", "b.png", "c.png"}) {
        ASSERT_TRUE(stbi_write_png((work_ + name).c_str(), width, height, 3, sample.data(), width * 3));
        // Each name gets a space before it, which is why "run" is followed directly by this string
        // below.
        inputs += " " + work_ + name;
    }
    const HostRun run = RunHost("run" + inputs + " --out-dir " + work_ + "views --mode blue");
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    // The whole of stdout is compared, so a counter, a carriage return or a line out of order
    // would fail.
    EXPECT_EQ(run.out, "wrote " + work_ + "views\\a.png (blue)\nwrote " + work_ + "views\\b.png (blue)\nwrote " + work_ +
                           "views\\c.png (blue)\n");
    EXPECT_EQ(run.err, "");
    const HostRun quiet = RunHost("run" + inputs + " --out-dir " + work_ + "quiet --mode blue --quiet");
    ASSERT_EQ(quiet.exitCode, 0u) << quiet.err;
    EXPECT_EQ(quiet.out + quiet.err, "");
    EXPECT_TRUE(Exists(work_ + "quiet\\c.png"));
}

// Files decoded and encoded on many threads while the module runs on one:
// the same bytes, the same lines in the same order and the same status as
// with one worker, and a damaged file fails alone. A budget smaller than an
// image converts it row by row, to the same pixels.
TEST_F(Host, ManyJobsGiveTheBytesAndLinesOfOne) {
    const std::string in = work_ + "in\\";
    CreateDirectoryA(in.c_str(), nullptr);
    struct Input {
        const char* name;
        int width, height;
    };
    // Sizes from 7 x 5 to 1200 x 900, with one image a pixel wide and one a pixel high. They take
    // different times, which gives the threads a chance to finish out of order.
    const Input inputs[] = {{"a.png", 640, 480}, {"b.bmp", 1200, 900}, {"c.jpg", 300, 200}, {"d.png", 7, 5},
                            {"e.bmp", 1, 40},    {"f.png", 999, 1},    {"g.jpg", 800, 600}};
    std::vector<std::string> names;
    for (const Input& input : inputs) {
        // A smooth image with noise over it: many colours, so that ink views are not indexed.
        std::vector<uint8_t> rgb(size_t{3} * input.width * input.height);
        for (size_t i = 0; i < rgb.size(); ++i) {
            const size_t pixel = i / 3, x = pixel % input.width, y = pixel / input.width;
            // The slope over x is 1, 2 or 3 by channel, so the channels differ; the hash of the
            // pixel's number adds 0 to 15 to all three alike.
            rgb[i] = static_cast<uint8_t>(x * (i % 3 + 1) + y * 2 + (((pixel * 2654435761u) >> 24) & 15));
        }
        const std::string path = in + input.name, type = path.substr(path.size() - 3);
        // A stride of 0 tells stb that the PNG's rows follow one another without gaps.
        const bool written =
            type == "png"   ? stbi_write_png(path.c_str(), input.width, input.height, 3, rgb.data(), 0) != 0
            : type == "bmp" ? stbi_write_bmp(path.c_str(), input.width, input.height, 3, rgb.data()) != 0
                            : stbi_write_jpg(path.c_str(), input.width, input.height, 3, rgb.data(), 90) != 0;
        ASSERT_TRUE(written) << path;
        names.push_back(input.name);
    }
    WriteBytes(in + "damaged.png", CorruptedPng(ReadWholeFile(in + "a.png")));
    GifFrame frame{0, 0, 3, 2, {0, 1, 2, 2, 1, 0}};
    WriteBytes(in + "h.gif", MakeGif(5, 4, {frame, frame}));  // a second frame, which gets a line

    for (const char* mode : {"all", "magenta"}) {
        const auto run = [&](const std::string& folder, const std::string& options) {
            const std::string out = work_ + folder + mode;
            HostRun result = RunHost("run " + in + " --out-dir " + out + " --mode " + mode + " " + options);
            // The runs write to different folders, so the folder is replaced by one word in both
            // texts; otherwise equal runs would differ in each line.
            result.out = Replaced(result.out, out, "OUT");
            result.err = Replaced(result.err, out, "OUT");
            return result;
        };
        const HostRun one = run("one", "--jobs 1"), eight = run("eight", "--jobs 8");
        // One MiB is 1048576 bytes, while b.bmp alone has 1200 * 900 * 3 = 3240000 bytes of
        // pixels, so this run has to take the way for images larger than the budget.
        const HostRun tight = run("tight", "--jobs 8 --memory 1");
        // One is the expected status even for a single worker, because damaged.png is part of the
        // folder.
        EXPECT_EQ(one.exitCode, 1u) << one.err;
        for (const HostRun* other : {&eight, &tight}) {
            EXPECT_EQ(other->exitCode, one.exitCode);
            EXPECT_EQ(other->out, one.out);
            EXPECT_EQ(other->err, one.err);
        }
        EXPECT_NE(one.err.find("damaged.png"), std::string::npos) << one.err;
        EXPECT_NE(one.err.find("h.gif: only the first of its 2 frames"), std::string::npos) << one.err;
        EXPECT_NE(one.err.find("of the outputs could not be written"), std::string::npos) << one.err;
        std::vector<std::string> outputs;  // every output the run named, in its order
        for (size_t at = 0; (at = one.out.find("wrote OUT\\", at)) != std::string::npos;) {
            // The 10 is the length of "wrote OUT\\".
            const size_t from = at + 10;
            outputs.push_back(one.out.substr(from, one.out.find(" (", from) - from));
            at = from;
        }
        const size_t views = std::string(mode) == "all" ? 6 : 1;
        // Seven images and the GIF make 8 outputs for one mode and 48 for all; the damaged file
        // adds none.
        EXPECT_EQ(outputs.size(), views * (names.size() + 1)) << one.out;  // the inputs and the GIF
        for (const std::string& output : outputs) {
            const std::string written = work_ + "one" + mode + "\\" + output;
            const std::string bytes = ReadWholeFile(written);
            ASSERT_FALSE(bytes.empty()) << written;
            // Eight workers must give identical files. The run with the small budget is held to
            // the pixels alone, since its files may be encoded in another way.
            EXPECT_EQ(ReadWholeFile(work_ + "eight" + mode + "\\" + output), bytes) << output;
            int w1, h1, w2, h2;
            const std::vector<uint8_t> pixels = Load(written, &w1, &h1);
            EXPECT_FALSE(pixels.empty()) << output;
            EXPECT_EQ(Load(work_ + "tight" + mode + "\\" + output, &w2, &h2), pixels) << output;
        }
        EXPECT_TRUE(FilesStartingWith(work_ + "eight" + mode + "\\", "damaged").empty());
    }
}

// The light views have 256 colours at most: their PNGs are indexed, and hold
// the same pixels as the colours would.
TEST_F(Host, APngOfFewColoursIsIndexedAndLossless) {
    int width, height;
    const std::vector<uint8_t> sample = SampleRgb(&width, &height);
    ASSERT_TRUE(stbi_write_png((work_ + "in.png").c_str(), width, height, 3, sample.data(), width * 3));
    for (int mode = 0; mode < kModeCount; ++mode) {
        const std::string out = work_ + "out." + kModes[mode].name + ".png";
        const HostRun run = RunHost("run " + work_ + "in.png " + out + " --mode " + kModes[mode].name);
        ASSERT_EQ(run.exitCode, 0u) << run.err;
        const std::string png = ReadWholeFile(out);
        EXPECT_EQ(static_cast<uint8_t>(png[25]), 3) << kModes[mode].name << ": IHDR colour type";
        int w, h;
        // stb turns the indexes back into colours, so this compares what a viewer would show with
        // the reference.
        EXPECT_EQ(Load(out, &w, &h), Expected(sample, mode)) << kModes[mode].name;
    }
}

}  // namespace

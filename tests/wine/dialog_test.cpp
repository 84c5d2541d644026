// The options dialog of the built module in a real window: a second thread
// drives it through the ordinary window API while FilterOption runs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "extract/extract_mode.h"
#include "resources/control_ids.h"
#include "settings/settings_file.h"
#include "tests/common/all_colours.h"
#include "tests/common/fake_host.h"
#include "tests/common/worked_values.h"
#include "tests/wine/wine_test_support.h"

namespace {

const char kChosen[] = "\x82\xAA\x91\x49\x82\xCE\x82\xEA\x82\xBD";  // が選ばれた
constexpr int kOk = OK_BUTTON_ID, kCancel = CANCEL_BUTTON_ID, kFirstRadio = FIRST_MODE_BUTTON_ID;

std::string Caption(HWND window) {
    char text[256] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// The dialog FilterOption opened on `thread`, once it is ready for input.
HWND WaitForDialog(DWORD thread) {
    return WaitForReadyDialog([thread](HWND window) { return GetWindowThreadProcessId(window, nullptr) == thread; });
}

void Click(HWND dialog, int id) { SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

std::vector<bool> CheckedButtons(HWND dialog) {
    std::vector<bool> checked;
    for (int id = kFirstRadio; id < kFirstRadio + kModeCount; ++id) checked.push_back(IsDlgButtonChecked(dialog, id) == BST_CHECKED);
    return checked;
}

class OptionsDialog : public ::testing::Test {
   protected:
    void SetUp() override {
        parent_ = CreateWindowA("STATIC", "host", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(parent_, nullptr);
    }
    void TearDown() override { DestroyWindow(parent_); }

    // Runs FilterOption on this thread while `drive` works the dialog from
    // another. A dialog that `drive` leaves open (not closed within 120 s: a
    // loaded machine may take its time) is cancelled, and fails the test.
    int32_t RunDialog(const std::function<void(HWND)>& drive, void* parent = nullptr) {
        const DWORD self = GetCurrentThreadId();
        WorkerThread driver([&] {
            HWND dialog = WaitForDialog(self);
            if (dialog == nullptr) {
                ADD_FAILURE() << "the dialog did not appear";
                return;
            }
            drive(dialog);
            for (const DWORD start = GetTickCount(); IsWindow(dialog) && GetTickCount() - start < 120000;) Sleep(10);
            if (IsWindow(dialog)) {
                ADD_FAILURE() << "the dialog was still open";
                PostMessageA(dialog, WM_COMMAND, kCancel, 0);
            }
        });
        const int32_t result = ModuleEntry<FilterOptionFn>("FilterOption")(parent ? parent : parent_, directory_.c_str());
        driver.Join();
        return result;
    }

    // Runs the module over one black pixel and returns its (blue, green, red).
    std::vector<uint8_t> PassOverBlack() {
        ResetHost(1, 1);
        ModuleEntry<FilterProcFn>("FilterProc")(0, &Host.size, &Host.putRowCell, &Host.getRowCell, directory_.c_str());
        return Host.image;
    }

    HWND parent_ = nullptr;
    std::string directory_ = NewSettingsDirectory();
};

const std::vector<uint8_t> kBlackInRed{0, 0, 255}, kBlackInBlue{255, 0, 0}, kBlackInYellow{0, 255, 255};

TEST_F(OptionsDialog, OpensWithTheTitleAndTheFileModeChecked) {
    const struct {
        const char* file;  // nullptr: no file
        int checked;       // -1: none
    } cases[] = {{"3", 3}, {" 12\r\n", -1}, {nullptr, 0}, {"-1", -1}};
    for (const auto& c : cases) {
        if (c.file) WriteSettingsFile(directory_, c.file);
        else DeleteFileA((directory_ + kSettingsFileName).c_str());
        RunDialog([&](HWND dialog) {
            EXPECT_EQ(Caption(dialog), kExpectedTitle);
            std::vector<bool> want(kModeCount, false);
            if (c.checked >= 0) want[c.checked] = true;
            EXPECT_EQ(CheckedButtons(dialog), want) << (c.file ? c.file : "no file");
            Click(dialog, kCancel);
        });
    }
}

TEST_F(OptionsDialog, EachClickSetsTheCaptionAndTheMode) {
    RunDialog([&](HWND dialog) {
        for (int mode : {1, 4, 0, 2, 5, 3, 3}) {  // the last click repeats the checked button
            Click(dialog, kFirstRadio + mode);
            EXPECT_EQ(Caption(dialog), std::string(kModes[mode].letter) + kChosen) << "mode " << mode;
            std::vector<bool> want(kModeCount, false);
            want[mode] = true;
            EXPECT_EQ(CheckedButtons(dialog), want);
        }
        Click(dialog, kOk);
    });
    EXPECT_EQ(ReadSettingsFile(directory_), "3\r\n");
}

TEST_F(OptionsDialog, OkSavesTheChoiceForTheNextRun) {
    EXPECT_EQ(RunDialog([](HWND dialog) {
                  Click(dialog, kFirstRadio + 5);
                  Click(dialog, kOk);
              }),
              1);
    EXPECT_EQ(ReadSettingsFile(directory_), "5\r\n");
    EXPECT_EQ(PassOverBlack(), kBlackInYellow);
}

TEST_F(OptionsDialog, EachButtonAloneChoosesItsModeForTheNextRun) {
    for (const ModeInfo& info : kModes) {
        directory_ = NewSettingsDirectory();
        RunDialog([&](HWND dialog) {
            Click(dialog, kFirstRadio + info.mode);
            Click(dialog, kOk);
        });
        EXPECT_EQ(ReadSettingsFile(directory_), std::to_string(info.mode) + "\r\n") << info.name;
        const Rgb8& black = kWorkedPixels[0].out[info.mode];  // black through this mode
        EXPECT_EQ(PassOverBlack(), (std::vector<uint8_t>{black.b, black.g, black.r})) << info.name;
    }
}

TEST_F(OptionsDialog, OkWithoutAClickWritesTheLoadedValueBack) {
    const struct {
        const char* file;
        const char* saved;
    } cases[] = {{" 12\n", "12\r\n"}, {nullptr, "0\r\n"}};
    for (const auto& c : cases) {
        if (c.file) WriteSettingsFile(directory_, c.file);
        else DeleteFileA((directory_ + kSettingsFileName).c_str());
        RunDialog([](HWND dialog) { Click(dialog, kOk); });
        EXPECT_EQ(ReadSettingsFile(directory_), c.saved);
    }
}

// Whether the window at `point` is `dialog`, waited for up to 120 s.
bool WaitUntilOnTop(HWND dialog, POINT point) {
    for (const DWORD start = GetTickCount(); GetTickCount() - start < 120000; Sleep(10)) {
        if (WindowFromPoint(point) == dialog) return true;
    }
    return false;
}

// The middle of the dialog's close box in screen coordinates, found by asking
// the dialog what each point of its title bar is; {-1, -1} when it has none.
POINT CloseBoxMiddle(HWND dialog) {
    RECT frame;
    GetWindowRect(dialog, &frame);
    RECT box{frame.right, frame.bottom, frame.left, frame.top};
    for (int y = frame.top; y < frame.top + 60 && y < frame.bottom; ++y) {
        for (int x = frame.right - 1; x >= frame.right - 80 && x >= frame.left; --x) {
            if (SendMessageA(dialog, WM_NCHITTEST, 0, MAKELPARAM(x, y)) != HTCLOSE) continue;
            box = RECT{std::min<LONG>(box.left, x), std::min<LONG>(box.top, y), std::max<LONG>(box.right, x),
                       std::max<LONG>(box.bottom, y)};
        }
    }
    if (box.left > box.right) return POINT{-1, -1};
    return POINT{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
}

// A mouse event at `point` itself. The cursor is shared by every program on
// the desktop, and Wine may still be catching up on pointer motion from
// windows mapped earlier, so an event that took the cursor's position as it
// finds it could land anywhere; each event here carries its own.
INPUT MouseAt(POINT point, DWORD what) {
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dx = static_cast<LONG>((point.x * 65536LL + width - 1) / width);
    input.mi.dy = static_cast<LONG>((point.y * 65536LL + height - 1) / height);
    input.mi.dwFlags = what | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    return input;
}

// Clicks the dialog's close box with the mouse, as a user would. The dialog
// is put above every other window first and clicked only once the close box
// is its own: a click that reached another window would close that one.
void ClickCloseBox(HWND dialog) {
    SetWindowPos(dialog, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    const POINT middle = CloseBoxMiddle(dialog);
    if (middle.x < 0) {
        ADD_FAILURE() << "no close box found";
        return;
    }
    if (!WaitUntilOnTop(dialog, middle)) {
        ADD_FAILURE() << "another window covers the dialog's close box";
        return;
    }
    INPUT click[] = {MouseAt(middle, 0), MouseAt(middle, MOUSEEVENTF_LEFTDOWN), MouseAt(middle, MOUSEEVENTF_LEFTUP)};
    EXPECT_EQ(SendInput(3, click, sizeof(INPUT)), 3u);
}

TEST_F(OptionsDialog, CancelCloseAndCloseBoxLeaveTheFileAlone) {
    const struct {
        const char* name;
        std::function<void(HWND)> end;
    } endings[] = {
        {"Cancel", [](HWND dialog) { Click(dialog, kCancel); }},
        {"Close on the system menu", [](HWND dialog) { SendMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }},
        {"the close box", ClickCloseBox},
    };
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.name);
        WriteSettingsFile(directory_, " 1 blue\n");
        RunDialog([&](HWND dialog) {
            Click(dialog, kFirstRadio + 5);
            ending.end(dialog);
        });
        EXPECT_EQ(ReadSettingsFile(directory_), " 1 blue\n");
    }
}

TEST_F(OptionsDialog, EscapeAndEnterCommandsDoNotCloseIt) {
    WriteSettingsFile(directory_, "2");
    RunDialog([](HWND dialog) {
        SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);  // what the dialog manager sends for Escape
        SendMessageA(dialog, WM_COMMAND, IDOK, 0);      // and for Enter without a focused push button
        SendMessageA(dialog, WM_COMMAND, 300, 0);
        EXPECT_TRUE(IsWindowVisible(dialog));
        EXPECT_EQ(Caption(dialog), kExpectedTitle);
        Click(dialog, kOk);
    });
    EXPECT_EQ(ReadSettingsFile(directory_), "2\r\n");
}

TEST_F(OptionsDialog, CancelledChoiceDoesNotReachTheNextRun) {
    WriteSettingsFile(directory_, "2");
    EXPECT_EQ(PassOverBlack(), kBlackInBlue);
    // A file with no integer keeps the mode in memory: the cancelled Yellow must not be it.
    WriteSettingsFile(directory_, "none");
    RunDialog([](HWND dialog) {
        Click(dialog, kFirstRadio + 5);
        Click(dialog, kCancel);
    });
    EXPECT_EQ(ReadSettingsFile(directory_), "none");
    EXPECT_EQ(PassOverBlack(), kBlackInBlue);
}

TEST_F(OptionsDialog, NothingIsSavedWhenTheDialogCannotOpen) {
    auto option = ModuleEntry<FilterOptionFn>("FilterOption");
    // A parent that is no window: the dialog box call gives 0.
    EXPECT_EQ(option(reinterpret_cast<void*>(0x7FFF0000), directory_.c_str()), 1);
    EXPECT_EQ(ReadSettingsFile(directory_), "<none>");

    // No template to be found: DllMain (here for a thread attach) records the
    // handle it is given, and the dialog box call gives -1.
    using DllMainFn = BOOL(WINAPI*)(HINSTANCE, DWORD, LPVOID);
    auto dllMain = ModuleEntry<DllMainFn>("DllMain");
    HMODULE module = LoadModuleUnderTest();
    EXPECT_EQ(dllMain(GetModuleHandleA(nullptr), DLL_THREAD_ATTACH, nullptr), TRUE);
    EXPECT_EQ(option(parent_, directory_.c_str()), 1);
    EXPECT_EQ(dllMain(module, DLL_PROCESS_DETACH, nullptr), TRUE);
    EXPECT_EQ(ReadSettingsFile(directory_), "<none>");

    // With its own handle back, the dialog opens again.
    RunDialog([](HWND dialog) { Click(dialog, kOk); });
    EXPECT_EQ(ReadSettingsFile(directory_), "0\r\n");
}

}  // namespace

namespace {

// Reads a dialog template field by field, as the dialog manager does.
struct TemplateReader {
    const uint8_t* at;
    uint16_t Word() {
        uint16_t value;
        memcpy(&value, at, 2);
        at += 2;
        return value;
    }
    uint32_t Dword() { return Word() | (uint32_t{Word()} << 16); }
    std::wstring String() {
        std::wstring text;
        for (uint16_t ch; (ch = Word()) != 0;) text += static_cast<wchar_t>(ch);
        return text;
    }
    void AlignToDword(const uint8_t* base) {
        while ((at - base) % 4 != 0) ++at;
    }
};

TEST(DialogTemplate, IsTheStandardJapaneseTemplate) {
    HMODULE module = LoadModuleUnderTest();
    HRSRC resource = FindResourceExA(module, MAKEINTRESOURCEA(5) /* RT_DIALOG */, "quarvelton",
                                     MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT));
    ASSERT_NE(resource, nullptr) << "no QUARVELTON dialog in language 1041";
    const auto* base = static_cast<const uint8_t*>(LockResource(LoadResource(module, resource)));
    TemplateReader read{base};

    EXPECT_EQ(read.Dword(), 0x90C808C0u) << "style";
    EXPECT_EQ(read.Dword(), 0u) << "extended style";  // also rules out an extended template
    const uint16_t controls = read.Word();
    EXPECT_EQ(controls, 8);
    const uint16_t frame[] = {read.Word(), read.Word(), read.Word(), read.Word()};
    EXPECT_EQ(std::vector<uint16_t>(frame, frame + 4), (std::vector<uint16_t>{0, 0, 161, 80}));
    EXPECT_EQ(read.Word(), 0) << "menu";
    EXPECT_EQ(read.Word(), 0) << "class";
    EXPECT_EQ(read.String(), L"\u8272\u62BD\u51FA");  // 色抽出
    EXPECT_EQ(read.Word(), 12) << "point size";
    EXPECT_EQ(read.String(), L"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF");  // ＭＳ Ｐゴシック

    const struct {
        uint16_t id;
        uint32_t style;
        const wchar_t* text;
        uint16_t x, y, cx, cy;
    } want[] = {
        {200, 0x50000009, L"R", 4, 4, 40, 10},   {201, 0x50000009, L"G", 4, 16, 40, 10},
        {202, 0x50000009, L"B", 4, 28, 40, 10},  {203, 0x50000009, L"C", 50, 4, 40, 10},
        {204, 0x50000009, L"M", 50, 16, 40, 10}, {205, 0x50000009, L"Y", 50, 28, 40, 10},
        {100, 0x50010000, L"OK", 62, 62, 40, 12},
        {101, 0x50010000, L"\uFF77\uFF6C\uFF9D\uFF7E\uFF99", 108, 62, 40, 12},  // ｷｬﾝｾﾙ
    };
    for (int i = 0; i < controls && i < 8; ++i) {
        const auto& w = want[i];
        read.AlignToDword(base);
        EXPECT_EQ(read.Dword(), w.style) << "control " << i;
        EXPECT_EQ(read.Dword(), 0u) << "control " << i << " extended style";
        const uint16_t rect[] = {read.Word(), read.Word(), read.Word(), read.Word()};
        EXPECT_EQ(std::vector<uint16_t>(rect, rect + 4), (std::vector<uint16_t>{w.x, w.y, w.cx, w.cy}))
            << "control " << i;
        EXPECT_EQ(read.Word(), w.id) << "control " << i;
        EXPECT_EQ(read.Word(), 0xFFFF) << "control " << i << ": class by atom";
        EXPECT_EQ(read.Word(), 0x0080) << "control " << i << ": the button class";
        const std::wstring text = read.String();
        EXPECT_EQ(text, w.text) << "control " << i;
        if (i < kModeCount) {
            EXPECT_EQ(text, std::wstring(1, kModes[i].letter[0])) << "the mode table's letter";
        }
        EXPECT_EQ(read.Word(), 0) << "control " << i << " creation data";
    }
}

}  // namespace

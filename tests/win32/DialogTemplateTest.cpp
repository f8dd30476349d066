#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/win32/TestDialog.h"
#include "ui/ResourceIdValues.h"

namespace quorrel {

namespace {

// One control as a dialog template gives it: its place among its siblings is its index.
struct ControlFacts {
    int id;  // as the template holds it; static controls -1
    const wchar_t* className;
    const wchar_t* text;  // null: not compared
    DWORD typeMask;       // bits compared with `type`
    DWORD type;
    DWORD styles;  // bits that must all be set
    RECT units;    // left, top, width, height
};

constexpr wchar_t kExplanation[] =
    L"This application will convert binary traces as found in the phase noise personality into a "
    L"comma delimited format.\r\n\r\nClick on Convert to select the files you wish to convert.  "
    L"You may select multiple files by using either the shift or control keys.";

const std::vector<ControlFacts> kMainControls = {
    {QUORREL_IDC_EXIT,
     L"Button",
     L"E&xit",
     BS_TYPEMASK,
     BS_DEFPUSHBUTTON,
     WS_TABSTOP,
     {278, 119, 50, 14}},
    {-1, L"Static", kExplanation, SS_TYPEMASK, SS_LEFT, WS_GROUP, {7, 7, 321, 48}},
    {QUORREL_IDC_CONVERT,
     L"Button",
     L"&Convert",
     BS_TYPEMASK,
     BS_PUSHBUTTON,
     WS_TABSTOP,
     {217, 119, 50, 14}},
    {QUORREL_IDC_NO_PROMPT,
     L"Button",
     L"Don't prompt me for filenames",
     BS_TYPEMASK,
     BS_AUTOCHECKBOX,
     WS_TABSTOP,
     {7, 122, 130, 11}},
    {QUORREL_IDC_LOG,
     L"Edit",
     L"",
     0,
     0,
     ES_MULTILINE | ES_READONLY | WS_VSCROLL | WS_TABSTOP,
     {7, 63, 321, 47}},
};

const std::vector<ControlFacts> kAboutControls = {
    {-1, L"Static", nullptr, SS_TYPEMASK, SS_ICON, 0, {11, 17, 21, 20}},
    {-1, L"Static", L"Quorrel", SS_TYPEMASK, SS_LEFT, WS_GROUP | SS_NOPREFIX, {40, 10, 170, 8}},
    {-1,
     L"Static",
     L"Copyright (C) 2026 Quorrel authors",
     SS_TYPEMASK,
     SS_LEFT,
     WS_GROUP,
     {39, 49, 163, 8}},
    {IDOK,
     L"Button",
     L"OK",
     BS_TYPEMASK,
     BS_DEFPUSHBUTTON,
     WS_GROUP | WS_TABSTOP,
     {222, 7, 50, 14}},
    {-1,
     L"Static",
     L"Turns binary traces into CSV files.",
     SS_TYPEMASK,
     SS_LEFT,
     WS_GROUP | SS_NOPREFIX,
     {40, 36, 151, 8}},
    {-1,
     L"Static",
     L"Version: 1.0",
     SS_TYPEMASK,
     SS_LEFT,
     WS_GROUP | SS_NOPREFIX,
     {40, 23, 151, 8}},
};

std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

// A control's rectangle in its dialog's client area.
RECT ClientRect(HWND dialog, HWND control) {
    RECT rect;
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Compares the dialog's children, in order, with `expected`.
void ExpectControls(HWND dialog, const std::vector<ControlFacts>& expected) {
    std::vector<HWND> children;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        children.push_back(child);
    }
    ASSERT_EQ(children.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const ControlFacts& facts = expected[i];
        HWND control = children[i];
        SCOPED_TRACE("control " + std::to_string(i + 1));
        // A plain template keeps 16 bits of an id.
        EXPECT_EQ(GetDlgCtrlID(control) & 0xFFFF, facts.id & 0xFFFF);
        EXPECT_EQ(ClassOf(control), facts.className);
        if (facts.text) {
            EXPECT_EQ(WindowText(control), facts.text);
        }
        const auto style = static_cast<DWORD>(GetWindowLongW(control, GWL_STYLE));
        EXPECT_EQ(style & facts.typeMask, facts.type);
        EXPECT_EQ(style & facts.styles, facts.styles);
        EXPECT_TRUE(style & WS_VISIBLE);
        // The dialog manager maps the origin and the size each on its own.
        RECT origin{facts.units.left, facts.units.top, 0, 0};
        RECT size{facts.units.right, facts.units.bottom, 0, 0};
        ASSERT_TRUE(MapDialogRect(dialog, &origin));
        ASSERT_TRUE(MapDialogRect(dialog, &size));
        const RECT actual = ClientRect(dialog, control);
        EXPECT_EQ(actual.left, origin.left);
        EXPECT_EQ(actual.top, origin.top);
        // An icon control takes the size of its icon.
        if (std::wstring(facts.className) == L"Static" && facts.type == SS_ICON) continue;
        EXPECT_EQ(actual.right - actual.left, size.left);
        EXPECT_EQ(actual.bottom - actual.top, size.top);
    }
}

// The base units of the dialog's font, as the dialog manager computes them: the average width of
// the 52 letters, rounded, and the font's height.
SIZE BaseUnits(HWND dialog) {
    HDC dc = GetDC(dialog);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics;
    GetTextMetricsW(dc, &metrics);
    SIZE letters;
    GetTextExtentPoint32W(dc, L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52,
                          &letters);
    SelectObject(dc, old);
    ReleaseDC(dialog, dc);
    return SIZE{(letters.cx / 26 + 1) / 2, metrics.tmHeight};
}

// The dialog's client area is its template's size in dialog units, in pixels of its font.
void ExpectSizeInUnits(HWND dialog, int widthUnits, int heightUnits) {
    const SIZE base = BaseUnits(dialog);
    RECT client;
    GetClientRect(dialog, &client);
    EXPECT_EQ(client.right, MulDiv(widthUnits, base.cx, 4));
    EXPECT_EQ(client.bottom, MulDiv(heightUnits, base.cy, 8));
    ::testing::Test::RecordProperty(
        "client_size", std::to_string(client.right) + "x" + std::to_string(client.bottom));

    // The font is the template's: 8 points at the screen's resolution.
    LOGFONTW font;
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0)), sizeof font, &font);
    EXPECT_STREQ(font.lfFaceName, L"MS Sans Serif");
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(font.lfHeight, -MulDiv(8, GetDeviceCaps(screen, LOGPIXELSY), 72));
    ReleaseDC(nullptr, screen);
}

HWND FindOwnedWindow(HWND owner, const wchar_t* caption) {
    for (int tries = 0; tries < 5000; ++tries) {
        HWND found = FindWindowExW(nullptr, nullptr, L"#32770", caption);
        if (found && GetWindow(found, GW_OWNER) == owner && IsWindowVisible(found)) return found;
        Sleep(1);
    }
    return nullptr;
}

}  // namespace

TEST(DialogTemplateTest, MainWindowIsTheTemplatesSizeStylesAndControls) {
    TestDialog dialog;
    RunModal(dialog, [&](HWND window) {
        EXPECT_EQ(WindowText(window), L"Quorrel");
        const auto style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
        const DWORD given = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
        EXPECT_EQ(style & given, given);
        EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0u);
        EXPECT_TRUE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_APPWINDOW);
        ExpectControls(window, kMainControls);
        ExpectSizeInUnits(window, 335, 140);

        // The state every start begins with: automatic naming, the focus on Exit, the icon set.
        EXPECT_EQ(SendDlgItemMessageW(window, QUORREL_IDC_NO_PROMPT, BM_GETCHECK, 0, 0),
                  BST_CHECKED);
        EXPECT_TRUE(dialog.NoPrompt());
        GUITHREADINFO gui{};
        gui.cbSize = sizeof gui;
        GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &gui);
        EXPECT_EQ(gui.hwndFocus, GetDlgItem(window, QUORREL_IDC_EXIT));
        EXPECT_NE(SendMessageW(window, WM_GETICON, ICON_BIG, 0), 0);
        EXPECT_NE(SendMessageW(window, WM_GETICON, ICON_SMALL, 0), 0);
        // The edit control takes a log longer than its own default limit.
        EXPECT_GT(SendDlgItemMessageW(window, QUORREL_IDC_LOG, EM_GETLIMITTEXT, 0, 0), 1 << 30);
    });
}

TEST(DialogTemplateTest, SystemMenuEndsWithTheAboutItemWhichOpensTheAboutBox) {
    TestDialog dialog;
    RunModal(dialog, [&](HWND window) {
        HMENU menu = GetSystemMenu(window, FALSE);
        const int count = GetMenuItemCount(menu);
        ASSERT_GE(count, 2);
        MENUITEMINFOW separator{};
        separator.cbSize = sizeof separator;
        separator.fMask = MIIM_FTYPE;
        GetMenuItemInfoW(menu, count - 2, TRUE, &separator);
        EXPECT_TRUE(separator.fType & MFT_SEPARATOR);
        wchar_t text[64] = {};
        GetMenuStringW(menu, count - 1, text, 64, MF_BYPOSITION);
        EXPECT_STREQ(text, L"&About Quorrel...");
        EXPECT_EQ(GetMenuItemID(menu, count - 1), static_cast<UINT>(QUORREL_IDM_ABOUT));

        // The system's low four bits do not matter.
        for (const WPARAM command : {WPARAM{QUORREL_IDM_ABOUT}, WPARAM{QUORREL_IDM_ABOUT | 0x3}}) {
            PostMessageW(window, WM_SYSCOMMAND, command, 0);
            HWND about = FindOwnedWindow(window, L"About Quorrel");
            ASSERT_NE(about, nullptr);
            EXPECT_FALSE(IsWindowEnabled(window));
            EXPECT_EQ(GetWindowLongW(about, GWL_STYLE) & (WS_CAPTION | WS_SYSMENU | DS_MODALFRAME),
                      WS_CAPTION | WS_SYSMENU | DS_MODALFRAME);
            ExpectControls(about, kAboutControls);
            ExpectSizeInUnits(about, 279, 63);
            EXPECT_NE(SendMessageW(GetWindow(about, GW_CHILD), STM_GETICON, 0, 0), 0);
            // OK closes it the first time, Escape the second.
            if (command == QUORREL_IDM_ABOUT) {
                Click(about, IDOK);
            } else {
                PostMessageW(GetDlgItem(about, IDOK), WM_KEYDOWN, VK_ESCAPE, 0);
            }
            for (int tries = 0; tries < 5000 && IsWindow(about); ++tries) Sleep(1);
            EXPECT_FALSE(IsWindow(about));
            EXPECT_TRUE(IsWindowEnabled(window));
        }
    });
}

TEST(DialogTemplateTest, MinimizedIconIsCentredWithDivisionTowardZero) {
    struct Case {
        int client, icon, origin;
    };
    for (const Case c : {Case{100, 32, 34}, Case{33, 32, 1}, Case{31, 32, 0}, Case{20, 32, -5}}) {
        const POINT at = CConverterDialog::MinimizedIconOrigin(c.client, c.client, c.icon, c.icon);
        EXPECT_EQ(at.x, c.origin) << c.client << " " << c.icon;
        EXPECT_EQ(at.y, c.origin) << c.client << " " << c.icon;
    }
}

}  // namespace quorrel

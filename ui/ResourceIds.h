#pragma once

// Resource, control and command ids of the window, as the dialog templates give them.
// windows.h defines IDOK and IDCANCEL as macros of the same values: include it after this.
namespace ResourceIds {

inline constexpr int IDD_ABOUT = 100;
inline constexpr int IDS_ABOUT_MENU = 101;
inline constexpr int IDD_MAIN = 102;
inline constexpr int IDI_MAIN = 128;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDC_STATIC = -1;
inline constexpr int IDC_CONVERT = 1000;
inline constexpr int IDC_EXIT = 1003;
inline constexpr int IDC_NO_PROMPT = 1005;
inline constexpr int IDC_LOG = 1006;

// The window menu's items; the low four bits of a system command are the system's own.
inline constexpr int IDM_ABOUT = 0x0010;
inline constexpr int IDM_VIEW_TRACES = 0x0020;

// Every control carries its id in this property.
inline constexpr char kControlIdProperty[] = "controlId";

}  // namespace ResourceIds

#pragma once

// Resource, control and command ids of the window, as the dialog templates give them.
// windows.h defines IDOK as a macro of the same value: include it after this.
namespace ResourceIds {

inline constexpr int IDD_ABOUT = 100;
inline constexpr int IDD_MAIN = 102;

inline constexpr int IDOK = 1;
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

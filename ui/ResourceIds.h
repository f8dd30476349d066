#pragma once

#include "ui/ResourceIdValues.h"

namespace quorrel {

// Resource, control and command ids of the window, as the dialog templates give them; the
// values are ResourceIdValues.h's, which the Windows resource compiler reads too.
// windows.h defines IDOK as a macro of the same value: include it after this.
namespace ResourceIds {

inline constexpr int IDD_ABOUT = QUORREL_IDD_ABOUT;
inline constexpr int IDD_MAIN = QUORREL_IDD_MAIN;

inline constexpr int IDOK = 1;
inline constexpr int IDC_STATIC = -1;
inline constexpr int IDC_CONVERT = QUORREL_IDC_CONVERT;
inline constexpr int IDC_EXIT = QUORREL_IDC_EXIT;
inline constexpr int IDC_NO_PROMPT = QUORREL_IDC_NO_PROMPT;
inline constexpr int IDC_LOG = QUORREL_IDC_LOG;

// The window menu's items; the low four bits of a system command are the system's own.
inline constexpr int IDM_ABOUT = QUORREL_IDM_ABOUT;
inline constexpr int IDM_VIEW_TRACES = QUORREL_IDM_VIEW_TRACES;

// Every control carries its id in this property.
inline constexpr char kControlIdProperty[] = "controlId";

}  // namespace ResourceIds

}  // namespace quorrel

#pragma once

/* The window's resource, control and command ids, as plain macros: the resource compiler reads
   them for the dialog templates of win32/quorrel.rc, and ResourceIds.h gives them to C++.
   IDOK, IDCANCEL and the static controls' -1 are the system's own. */

#define QUORREL_IDD_ABOUT 100
#define QUORREL_IDS_ABOUT_MENU 101
#define QUORREL_IDD_MAIN 102
#define QUORREL_IDI_MAIN 128

#define QUORREL_IDC_CONVERT 1000
#define QUORREL_IDC_EXIT 1003
#define QUORREL_IDC_NO_PROMPT 1005
#define QUORREL_IDC_LOG 1006

/* The window menu's items; the low four bits of a system command are the system's own. */
#define QUORREL_IDM_ABOUT 0x0010
#define QUORREL_IDM_VIEW_TRACES 0x0020

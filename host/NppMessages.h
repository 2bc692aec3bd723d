// Host, editor and docking message numbers and notification codes that the
// plugin and the host exchange. The plugin defines them itself; it includes
// no header of the real host or of Scintilla.
#pragma once

#include <cstdint>

namespace npp {

// Window messages.
inline constexpr uint32_t WM_CREATE = 0x0001;
inline constexpr uint32_t WM_NOTIFY = 0x004E;

// Host messages (to NppHandle).
inline constexpr uint32_t NPPM_GETCURRENTSCINTILLA = 2028;  // lParam an int: 0 the main view, 1 the second
inline constexpr uint32_t NPPM_GETNBOPENFILES = 2031;
inline constexpr uint32_t NPPM_MODELESSDIALOG = 2036;
inline constexpr uint32_t NPPM_GETOPENFILENAMESPRIMARY = 2041;
inline constexpr uint32_t NPPM_GETOPENFILENAMESSECOND = 2042;
// lParam the view (0 the main view, 1 the second); the index of the
// document it shows among its open files, -1 when it shows none.
inline constexpr uint32_t NPPM_GETCURRENTDOCINDEX = 2047;
inline constexpr uint32_t NPPM_DMMSHOW = 2054;
inline constexpr uint32_t NPPM_DMMHIDE = 2055;
inline constexpr uint32_t NPPM_DMMREGASDCKDLG = 2057;
inline constexpr uint32_t NPPM_ADDTOOLBARICON = 2065;
inline constexpr uint32_t NPPM_GETPLUGINSCONFIGDIR = 2070;
inline constexpr uint32_t NPPM_GETNPPVERSION = 2074;
// lParam the path: switched to in the view that holds it, else opened in the
// current view; the answer 0 means it is the current document now.
inline constexpr uint32_t NPPM_OPENFILE = 3032;
inline constexpr uint32_t NPPM_GETFULLCURRENTPATH = 4025;
inline constexpr uint32_t NPPM_GETCURRENTWORD = 4030;

// wParam of NPPM_MODELESSDIALOG.
inline constexpr uintptr_t MODELESSDIALOGADD = 0;
inline constexpr uintptr_t MODELESSDIALOGREMOVE = 1;
// lParam of NPPM_GETNBOPENFILES.
inline constexpr intptr_t PRIMARY_VIEW = 1;
inline constexpr intptr_t SECOND_VIEW = 2;
// The views as NPPM_GETCURRENTSCINTILLA and NPPM_GETCURRENTDOCINDEX name them.
inline constexpr int MAIN_VIEW = 0;
inline constexpr int SUB_VIEW = 1;

// Editor messages (to the editor of a view: ScintillaMainHandle or
// ScintillaSecondHandle).
inline constexpr uint32_t SCI_GETCURRENTPOS = 2008;
inline constexpr uint32_t SCI_MARKERLINEFROMHANDLE = 2017;
inline constexpr uint32_t SCI_MARKERDELETEHANDLE = 2018;
inline constexpr uint32_t SCI_GOTOLINE = 2024;
inline constexpr uint32_t SCI_GETTEXTRANGEFULL = 2039;
inline constexpr uint32_t SCI_MARKERDEFINE = 2040;
inline constexpr uint32_t SCI_MARKERSETFORE = 2041;
inline constexpr uint32_t SCI_MARKERSETBACK = 2042;
inline constexpr uint32_t SCI_MARKERADD = 2043;
inline constexpr uint32_t SCI_MARKERDELETE = 2044;
inline constexpr uint32_t SCI_MARKERDELETEALL = 2045;
inline constexpr uint32_t SCI_MARKERDEFINEPIXMAP = 2049;
inline constexpr uint32_t SCI_SETWORDCHARS = 2077;
inline constexpr uint32_t SCI_GETTEXTRANGE = 2162;
inline constexpr uint32_t SCI_LINEFROMPOSITION = 2166;
inline constexpr uint32_t SCI_CALLTIPSHOW = 2200;
inline constexpr uint32_t SCI_CALLTIPCANCEL = 2201;
inline constexpr uint32_t SCI_SETMARGINMASKN = 2244;
inline constexpr uint32_t SCI_GETMARGINMASKN = 2245;
inline constexpr uint32_t SCI_SETMOUSEDWELLTIME = 2264;
inline constexpr uint32_t SCI_WORDSTARTPOSITION = 2266;
inline constexpr uint32_t SCI_WORDENDPOSITION = 2267;
inline constexpr uint32_t SCI_SETCHARSDEFAULT = 2444;
inline constexpr uint32_t SCI_MARKERSETALPHA = 2476;

// Host notifications (nmhdr.hwndFrom is NppHandle).
inline constexpr uint32_t NPPN_READY = 1001;
inline constexpr uint32_t NPPN_TBMODIFICATION = 1002;
inline constexpr uint32_t NPPN_SHUTDOWN = 1009;
// Another document became the one the user works in (a tab, a view, a file
// opened); idFrom names it.
inline constexpr uint32_t NPPN_BUFFERACTIVATED = 1010;

// Editor notifications (nmhdr.hwndFrom is an editor view).
inline constexpr uint32_t SCN_MARGINCLICK = 2010;
inline constexpr uint32_t SCN_DWELLSTART = 2016;
inline constexpr uint32_t SCN_DWELLEND = 2017;

// Docking notifications to a docked window (WM_NOTIFY from NppHandle).
inline constexpr uint32_t DMN_CLOSE = 1051;
inline constexpr uint32_t DMN_DOCK = 1052;
inline constexpr uint32_t DMN_FLOAT = 1053;

// Docking mask bits of TToolbarData.
inline constexpr uint32_t DWS_ICONTAB = 0x1;
inline constexpr uint32_t DWS_ADDINFO = 0x4;
inline constexpr uint32_t DWS_USEOWNDARKMODE = 0x8;
inline constexpr uint32_t DWS_DF_CONT_LEFT = 0x00000000;
inline constexpr uint32_t DWS_DF_CONT_RIGHT = 0x10000000;
inline constexpr uint32_t DWS_DF_CONT_TOP = 0x20000000;
inline constexpr uint32_t DWS_DF_CONT_BOTTOM = 0x30000000;
inline constexpr uint32_t DWS_DF_MASK = 0xF0000000;  // the default side, in the high nibble

}  // namespace npp

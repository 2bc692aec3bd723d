// The breakpoint marker's picture in the editor's XPM form, given to the
// editor as its line pointers: a red disc with a black outline on white.
#pragma once

inline const char* const BreakpointMarkerXpm[] = {
    "14 14 3 1",
    " \tc #FFFFFF",
    ".\tc #000000",
    "x\tc #FF0000",
    "              ",
    "              ",
    "    ......    ",
    "   .xxxxxx.   ",
    "  .xxxxxxxx.  ",
    "  .xxxxxxxx.  ",
    "  .xxxxxxxx.  ",
    "  .xxxxxxxx.  ",
    "  .xxxxxxxx.  ",
    "  .xxxxxxxx.  ",
    "   .xxxxxx.   ",
    "    ......    ",
    "              ",
    "              ",
};

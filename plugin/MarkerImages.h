// The breakpoint markers' pictures in the editor's XPM form, given to the
// editor as its line pointers: a red disc for an enabled breakpoint, a
// grey ring for a disabled one and a red ring with a dot for one where the
// engine found no code, each with a black or grey outline, and an orange
// diamond for a logpoint, which never stops. Outside the shape the picture
// is transparent.
#pragma once

inline const char* const BreakpointMarkerXpm[] = {
    "14 14 3 1",
    " \tc None",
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

inline const char* const DisabledBreakpointMarkerXpm[] = {
    "14 14 3 1",
    " \tc None",
    ".\tc #808080",
    "x\tc #E0E0E0",
    "              ",
    "              ",
    "    ......    ",
    "   .xxxxxx.   ",
    "  .xx....xx.  ",
    "  .x.    .x.  ",
    "  .x.    .x.  ",
    "  .x.    .x.  ",
    "  .x.    .x.  ",
    "  .xx....xx.  ",
    "   .xxxxxx.   ",
    "    ......    ",
    "              ",
    "              ",
};

inline const char* const UnresolvedBreakpointMarkerXpm[] = {
    "14 14 3 1",
    " \tc None",
    ".\tc #000000",
    "x\tc #FF0000",
    "              ",
    "              ",
    "    ......    ",
    "   .xxxxxx.   ",
    "  .xx....xx.  ",
    "  .x.    .x.  ",
    "  .x. .. .x.  ",
    "  .x. .. .x.  ",
    "  .x.    .x.  ",
    "  .xx....xx.  ",
    "   .xxxxxx.   ",
    "    ......    ",
    "              ",
    "              ",
};

inline const char* const LogpointMarkerXpm[] = {
    "14 14 3 1",
    " \tc None",
    ".\tc #000000",
    "x\tc #FF9900",
    "      ..      ",
    "     .xx.     ",
    "    .xxxx.    ",
    "   .xxxxxx.   ",
    "  .xxxxxxxx.  ",
    " .xxxxxxxxxx. ",
    ".xxxxxxxxxxxx.",
    ".xxxxxxxxxxxx.",
    " .xxxxxxxxxx. ",
    "  .xxxxxxxx.  ",
    "   .xxxxxx.   ",
    "    .xxxx.    ",
    "     .xx.     ",
    "      ..      ",
};

// The pictures of the debugger window's toolbar buttons: 16x16, drawn here,
// each with a greyed form for the disabled button.
#pragma once

#include <QIcon>

enum class TToolbarPicture { StepInto, StepOver, StepOut, RunTo, Run, Stop, Breakpoint, Eval };

QIcon ToolbarIcon(TToolbarPicture picture);

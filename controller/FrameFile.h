// Whether the editor can show the file of a stack frame. An engine names any
// path it likes: a FIFO would block the editor, a device may have no end,
// and neither a directory nor a file the user may not read can be shown.
#pragma once

#include <string>

// Why the file cannot be shown ("it is a directory", "you may not read it
// (Permission denied)", ...), looked up without opening it; empty when it is
// a regular file the user may read.
std::string WhyFileCannotBeShown(const std::string& path);

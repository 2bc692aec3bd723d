// The private directory that holds this process's source copies. Other local
// users can neither predict its name nor write into it, so no name inside it
// can be redirected by a planted link, FIFO or file.
#pragma once

#include <string>
#include <string_view>

namespace SourceCopyDir {

// The directory, with a trailing "/". Made on first use with mkdtemp (mode
// 0700) under $XDG_RUNTIME_DIR when that names a directory, else under
// $TMPDIR or /tmp. Empty text when it cannot be made; error then says why
// (a later call tries again).
std::string Path(std::string* error = nullptr);

// Writes bytes as the file name (inside Path()) in one step: a new file
// created exclusively, never through a link, made read-only (0400) on its
// descriptor, then renamed over name, so a reader never sees half a copy
// and an earlier copy of the same name is replaced. False with a reason for
// the user when it cannot.
bool WriteReadOnly(const std::string& name, std::string_view bytes, std::string& error);

// Removes the directory and every copy in it; the next Path() makes a new
// one. Runs by itself when the process ends normally.
void RemoveAll();

}  // namespace SourceCopyDir

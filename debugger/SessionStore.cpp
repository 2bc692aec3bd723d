#include "debugger/SessionStore.h"

#include <algorithm>
#include <system_error>

#include "config/IniFile.h"
#include "protocol/DbgpPlatform.h"
#include "controller/BreakpointList.h"

TSessionStore::TSessionStore(std::filesystem::path configDir, IUserMessages& messages)
    : file_(SessionFileName(configDir)), messages_(messages) {}

namespace {

bool SameSession(const TSavedSession& a, const TSavedSession& b) {
  return a.watches == b.watches && std::equal(a.breakpoints.begin(), a.breakpoints.end(), b.breakpoints.begin(),
                                              b.breakpoints.end(), SameWanted);
}

}  // namespace

TSavedSession TSessionStore::Restore() {
  restored_ = true;
  try {
    TSavedSession saved = ReadSessionFile(file_);
    written_ = saved;
    return saved;
  } catch (const EConfigError& e) {
    std::filesystem::path aside = file_;
    aside += ".bad";
    std::error_code ec;
    std::filesystem::rename(file_, aside, ec);
    std::string text = std::string(e.what()) + "\n\nThe breakpoints and watches of the last session were not restored. ";
    if (ec) {
      text += "The file could not be moved aside to " + aside.string() + " (" + ec.message() +
              "); it is not written in this session. Move or repair it, then restart.";
      restored_ = false;
    } else {
      text += "The file was kept as " + aside.string() + "; repair it and rename it back to restore them.";
    }
    messages_.ShowMessage(text);
    return {};
  }
}

void TSessionStore::Save(const TBreakpoints& breakpoints, const std::vector<std::string>& watches) {
  if (!restored_) return;
  TSavedSession session{breakpoints, watches};
  if (written_ && SameSession(*written_, session)) return;
  try {
    WriteSessionFile(file_, session);
    written_ = std::move(session);
    save_failure_shown_ = false;
  } catch (const EConfigError& e) {
    if (save_failure_shown_) return;
    save_failure_shown_ = true;
    messages_.ShowMessage(std::string(e.what()) +
                          "\n\nBreakpoints and watches will not be kept for the next session until it can be written.");
  }
}

/*
 * Loads and saves the session file and turns its errors into messages. Restore has to run first,
 * because it decides through restored_ whether Save may write at all.
 */
#include "session/SessionStore.h"

#include <system_error>

#include "config/IniFile.h"
#include "protocol/DbgpPlatform.h"

TSessionStore::TSessionStore(std::filesystem::path configDir, IUserMessages& messages)
    : file_(SessionFileName(configDir)), messages_(messages) {}

TSavedSession TSessionStore::Restore() {
  restored_ = true;
  try {
    return ReadSessionFile(file_);
  } catch (const EConfigError& e) {
    std::filesystem::path aside = file_;
    // Appended to the whole name, so a file x.ini would become x.ini.bad.
    aside += ".bad";
    std::error_code ec;
    // With an error code the rename reports failure without throwing, and the text below can say
    // which case it was.
    std::filesystem::rename(file_, aside, ec);
    std::string text = std::string(e.what()) + "\n\nThe breakpoints and watches of the last session were not restored. ";
    if (ec) {
      text += "The file could not be moved aside to " + aside.string() + " (" + ec.message() +
              "); it is not written in this session. Move or repair it, then restart.";
      // The unreadable file is still in place, so Save does nothing for the rest of the session.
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
  try {
    WriteSessionFile(file_, {breakpoints, watches});
    // A successful write arms the message again, so a later failure is reported once more.
    save_failure_shown_ = false;
  } catch (const EConfigError& e) {
    if (save_failure_shown_) return;
    save_failure_shown_ = true;
    messages_.ShowMessage(std::string(e.what()) +
                          "\n\nBreakpoints and watches will not be kept for the next session until it can be written.");
  }
}

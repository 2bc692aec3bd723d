// A host for the plugin framework: its main window and two editor views are
// window handles whose procedures record every message and answer as the
// editor host would, and its main window carries a menu that records
// separators and enables.
#pragma once

#include <QMainWindow>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/NppRecords.h"

// A text answer written into the caller's buffer: the units of `text`, then
// a zero unit unless `terminate` is false (a host that fills the buffer).
struct FakeText {
  std::u16string text;
  bool terminate = true;
};

struct FakeMessage {
  HWND to = nullptr;
  UINT msg = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  // The zero-terminated text at lParam, for requests that carry one.
  std::u16string text;
  // For requests that name a window in lParam: whether its widget was
  // visible when the request arrived.
  bool windowVisible = false;
  // For NPPM_DMMREGASDCKDLG: the record and its texts as they were sent.
  std::optional<TToolbarData> toolbar;
  std::u16string title, additionalInfo, moduleName;
};

class FakeHost {
 public:
  FakeHost();
  ~FakeHost();
  FakeHost(const FakeHost&) = delete;
  FakeHost& operator=(const FakeHost&) = delete;

  TNppData Data() const { return {npp, mainEditor, secondEditor}; }
  // The messages of one number, in the order they arrived.
  std::vector<FakeMessage> Sent(UINT msg) const;
  size_t Count(UINT msg) const { return Sent(msg).size(); }

  // The host's main window widget, the parent of top-level plugin windows.
  QMainWindow window;
  HWND npp = nullptr;
  HWND mainEditor = nullptr;
  HWND secondEditor = nullptr;
  std::vector<FakeMessage> log;

  // Answers.
  FakeText currentPath{u"/home/me/www/index.php"};
  FakeText currentWord{u"$counter"};
  FakeText configDir{u"/home/me/.config/vireo-host/plugins/config"};
  std::vector<FakeText> primaryFiles;
  std::vector<FakeText> secondFiles;
  // Overrides the number of primary-view files the host reports (the
  // count of all files follows).
  std::optional<LRESULT> primaryCount;
  // Overrides the number of names NPPM_GETOPENFILENAMESPRIMARY and
  // NPPM_GETOPENFILENAMESSECOND report.
  std::optional<LRESULT> namesWritten;
  LRESULT openResult = 0;  // 0: the file opened and became current
  // The view the user works in (NPPM_GETCURRENTSCINTILLA); a file opened
  // makes the view that holds it (among secondFiles: the second) current.
  int currentView = 0;
  // The index of the document each view shows (NPPM_GETCURRENTDOCINDEX).
  LRESULT primaryShown = -1;
  LRESULT secondShown = -1;
  uint32_t version = 0;    // NPPM_GETNPPVERSION, wParam 0
  uint32_t paddedVersion = 0;  // wParam 1
  // The main editor's caret position and the line of each position; the
  // second view answers differently so that asking it shows.
  LRESULT mainCaret = 0;
  std::map<LRESULT, LRESULT> mainLines;
  LRESULT secondCaret = 7;
  LRESULT secondLine = 99;

  // The menu: command ids turned into separators, enable calls.
  std::vector<UINT> separators;
  std::vector<std::pair<UINT, bool>> enables;

 private:
  static LRESULT NppProc(void* self, UINT msg, WPARAM wParam, LPARAM lParam);
  static LRESULT EditorProc(void* self, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT AnswerNpp(FakeMessage& m);
  LRESULT AnswerEditor(FakeMessage& m, bool main);

  struct Editor {
    FakeHost* host;
    bool main;
  };
  Editor mainSelf_{this, true};
  Editor secondSelf_{this, false};
  VireoMenuOps menuOps_{};
  HMENU menu_ = nullptr;
};

// A notification header as the host sends it.
TNotifyHeader Notification(HWND from, uint32_t code);

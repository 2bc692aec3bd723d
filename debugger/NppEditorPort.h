// The editor port over the host: file and caret through the host helpers,
// markers through the editor of the view that shows the current document
// (SendToEditor), the dwell time and call tips through both views' editors.
// Lines are 1-based outside and 0-based in the editor; the conversion is
// here only. Text crosses as UTF-8 (the editor runs in UTF-8 mode).
#pragma once

#include "controller/SessionPorts.h"

class TNppPlugin;

class TNppEditorPort : public IEditorPort {
 public:
  explicit TNppEditorPort(TNppPlugin& host) : host_(host) {}

  void GetFileLine(std::string& filename, int& line) override;
  std::vector<std::string> GetOpenFiles() override;
  std::string GetWord() override;
  bool DoOpen(const std::string& filename) override;
  bool DoOpen(const std::string& filename, int line) override;
  int MarkerAdd(int line, int marker) override;
  void MarkerDelete(int line, int marker) override;
  void MarkerDeleteAll(int marker) override;
  void MarkerDeleteHandle(int handle) override;
  int MarkerLineFromHandle(int handle) override;
  void SetMouseDwellTime(int milliseconds) override;
  void CallTipCancel() override;

 private:
  TNppPlugin& host_;
};

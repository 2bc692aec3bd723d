#include "debugger/NppEditorPort.h"

#include "host/NppMessages.h"
#include "host/nppplugin.h"
#include "controller/SessionTables.h"

namespace {
WPARAM EditorLine(int line) { return static_cast<WPARAM>(line > 0 ? line - 1 : 0); }
}  // namespace

void TNppEditorPort::GetFileLine(std::string& filename, int& line) {
  QString name;
  int editor_line = 0;
  host_.GetFileLine(name, editor_line);
  filename = name.toStdString();
  line = editor_line + 1;
}

std::vector<std::string> TNppEditorPort::GetOpenFiles() {
  QStringList files;
  host_.GetOpenFiles(files);
  std::vector<std::string> out;
  out.reserve(static_cast<size_t>(files.size()));
  for (const QString& f : files) out.push_back(f.toStdString());
  return out;
}

std::string TNppEditorPort::GetWord() { return host_.GetWord().toStdString(); }

bool TNppEditorPort::DoOpen(const std::string& filename) { return host_.DoOpen(QString::fromStdString(filename)); }

bool TNppEditorPort::DoOpen(const std::string& filename, int line) {
  return host_.DoOpen(QString::fromStdString(filename), static_cast<int>(EditorLine(line)));
}

int TNppEditorPort::MarkerAdd(int line, int marker) {
  const LRESULT handle = host_.SendToEditor(npp::SCI_MARKERADD, EditorLine(line), marker);
  return handle < 0 ? 0 : static_cast<int>(handle);  // -1: the editor set none
}

void TNppEditorPort::MarkerDelete(int line, int marker) {
  host_.SendToEditor(npp::SCI_MARKERDELETE, EditorLine(line), marker);
}

void TNppEditorPort::MarkerDeleteAll(int marker) {
  // The one current line (its arrow and its background) may stand in the
  // other view's document, left there when the user turned to this view
  // between two stops.
  if (marker == kCurrentLineMarker || marker == kCurrentLineBackgroundMarker)
    host_.SendToEachEditor(npp::SCI_MARKERDELETEALL, static_cast<WPARAM>(marker), 0);
  else
    host_.SendToEditor(npp::SCI_MARKERDELETEALL, static_cast<WPARAM>(marker), 0);
}

void TNppEditorPort::MarkerDeleteHandle(int handle) {
  host_.SendToEditor(npp::SCI_MARKERDELETEHANDLE, static_cast<WPARAM>(handle), 0);
}

int TNppEditorPort::MarkerLineFromHandle(int handle) {
  const LRESULT line = host_.SendToEditor(npp::SCI_MARKERLINEFROMHANDLE, static_cast<WPARAM>(handle), 0);
  return line < 0 ? 0 : static_cast<int>(line) + 1;
}

// The pointer may rest over either view, and a tip may stand in either.
void TNppEditorPort::SetMouseDwellTime(int milliseconds) {
  host_.SendToEachEditor(npp::SCI_SETMOUSEDWELLTIME, static_cast<WPARAM>(milliseconds), 0);
}

void TNppEditorPort::CallTipCancel() { host_.SendToEachEditor(npp::SCI_CALLTIPCANCEL, 0, 0); }

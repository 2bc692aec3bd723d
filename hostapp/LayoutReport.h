// Where the primary editor's text lies on the screen, for a script that
// drives vireo-host with real mouse events from outside (the scripted
// session of scripts/vireo.sh): written to the file named by the
// environment variable VIREO_HOST_LAYOUT once the window is on the screen.
#pragma once

#include <QString>

class EditorView;

// "key value" lines: viewport-x, viewport-y (the editor's text area on the
// screen), margin-0 and margin-1 (their widths), line-height, char-width
// (of the editor's fixed font) and first-line (the top line, from 1).
QString EditorLayout(const EditorView& view);
// Writes EditorLayout to the file; false when it cannot.
bool WriteEditorLayout(const EditorView& view, const QString& file);

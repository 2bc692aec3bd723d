// Where the primary editor's text lies on the screen and which plugin
// modules are loaded, for a script that drives vireo-host from outside (the
// scripted session of scripts/vireo.sh, the test of an installed host):
// written to the file named by the environment variable VIREO_HOST_LAYOUT
// once the window is on the screen.
#pragma once

#include <QString>

class EditorView;
class MainWindow;

// "key value" lines: viewport-x, viewport-y (the editor's text area on the
// screen), margin-0 and margin-1 (their widths), line-height, char-width
// (of the editor's fixed font) and first-line (the top line, from 1).
QString EditorLayout(const EditorView& view);
// EditorLayout of the primary view, then a "plugin PATH NAME" line for each
// loaded module, in loading order.
QString HostLayout(const MainWindow& host);
// Writes HostLayout to the file; false when it cannot.
bool WriteHostLayout(const MainWindow& host, const QString& file);

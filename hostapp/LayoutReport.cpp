/*
 * Describes the primary editor's geometry and the loaded plugins as lines of text, built up from
 * EditorLayout to HostLayout and saved as UTF-8 by WriteHostLayout.
 */
#include "hostapp/LayoutReport.h"

#include <Qsci/qsciscintilla.h>

#include <QSaveFile>

#include "hostapp/EditorView.h"
#include "hostapp/EditorViews.h"
#include "hostapp/MainWindow.h"
#include "hostapp/PluginHost.h"

QString EditorLayout(const EditorView& view) {
  QsciScintilla& e = *view.Editor();
  // Measured from the viewport rather than the editor widget, so a frame around it does not shift
  // the point.
  const QPoint origin = e.viewport()->mapToGlobal(QPoint(0, 0));
  const auto send = [&e](unsigned int msg, unsigned long w = 0, long l = 0) { return e.SendScintilla(msg, w, l); };
  return QStringLiteral("viewport-x %1\nviewport-y %2\nmargin-0 %3\nmargin-1 %4\nline-height %5\nchar-width %6\nfirst-line %7\n")
      .arg(origin.x())
      .arg(origin.y())
      .arg(send(QsciScintillaBase::SCI_GETMARGINWIDTHN, 0))
      .arg(send(QsciScintillaBase::SCI_GETMARGINWIDTHN, 1))
      .arg(send(QsciScintillaBase::SCI_TEXTHEIGHT, 0))
      .arg(send(QsciScintillaBase::SCI_TEXTWIDTH, QsciScintillaBase::STYLE_DEFAULT, reinterpret_cast<long>("m")))
      .arg(send(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE) + 1);
}

QString HostLayout(const MainWindow& host) {
  QString text = EditorLayout(host.Views().Primary());
  for (const TPlugin& plugin : host.Plugins().Plugins())
    text += QStringLiteral("plugin %1 %2\n").arg(plugin.Module->Path(), plugin.Name);
  return text;
}

bool WriteHostLayout(const MainWindow& host, const QString& file) {
  QSaveFile out(file);
  // QSaveFile puts the text under its final name at commit, so a reader waiting for the file does
  // not see half of it. A failed open or write skips the commit.
  return out.open(QIODevice::WriteOnly) && out.write(HostLayout(host).toUtf8()) >= 0 && out.commit();
}

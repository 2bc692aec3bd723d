// What the primary editor view tells a driver from outside: the call tip it
// shows, where its lines lie on the screen and which modules are loaded.
#include <Qsci/qsciscintilla.h>

#include "HostFixture.h"
#include "hostapp/EditorViews.h"
#include "hostapp/LayoutReport.h"

namespace {

using EditorDriving = HostTest;

// Showing a second tip without cancelling the first has to replace the text, and a cancel has to
// bring back the empty string that the view gives before any tip.
TEST_F(EditorDriving, CallTipTextIsTheTipShownUntilItGoes) {
  MainWindow& host = StartHost();
  EditorView& view = host.Views().Primary();
  const auto send = [&](UINT msg, WPARAM w, LPARAM l) { return VireoSendMessage(view.Handle(), msg, w, l); };
  EXPECT_EQ(view.CallTipText(), "");
  send(QsciScintillaBase::SCI_CALLTIPSHOW, 3, reinterpret_cast<LPARAM>("$alpha = Getting..."));
  EXPECT_EQ(view.CallTipText(), "$alpha = Getting...");
  // The two bytes C3 A9 are one character in UTF-8, so a tip read as Latin-1 would come back one
  // character too long and fail here.
  send(QsciScintillaBase::SCI_CALLTIPSHOW, 3, reinterpret_cast<LPARAM>("$alpha = int: 1 \xC3\xA9"));
  EXPECT_EQ(view.CallTipText(), QString::fromUtf8("$alpha = int: 1 \xC3\xA9"));
  send(QsciScintillaBase::SCI_CALLTIPCANCEL, 0, 0);
  EXPECT_EQ(view.CallTipText(), "");
}

TEST_F(EditorDriving, BothTextRangeRequestsGiveTheText) {
  MainWindow& host = StartHost();
  EditorView& view = host.Views().Primary();
  // Laid out as Scintilla's text range: two pointer-sized positions, then the buffer to fill.
  struct {
    intptr_t cpMin, cpMax;
    char* text;
  } range;
  for (UINT msg : {2039u, 2162u}) {
    // Zeroed anew for each message, so a request that writes nothing cannot pass on the text the
    // one before it left.
    char buffer[16] = {};
    // The end is exclusive: "<?php" and its newline take bytes 0 to 5, so 6 to 12 is the six bytes
    // of "$alpha", which with the closing zero fit easily in 16.
    range = {6, 12, buffer};
    VireoSendMessage(view.Handle(), msg, 0, reinterpret_cast<LPARAM>(&range));
    EXPECT_STREQ(buffer, "$alpha") << msg;
  }
}

TEST_F(EditorDriving, AMarkerPictureGivenAsXpmIsDrawnInTheSymbolMargin) {
  // The same kind of picture in the two forms the message takes: here an array of XPM lines in
  // red, below the text of a whole XPM file in blue. The colours differ so that each line of the
  // margin shows which form was drawn.
  static const char* const lines[] = {"4 4 2 1", " \tc #FFFFFF", "x\tc #FF0000", "xxxx", "xxxx", "xxxx", "xxxx"};
  const std::string text = "/* XPM */\nstatic char * p[] = {\n\"4 4 2 1\",\n\" \tc #FFFFFF\",\n\"x\tc #0000FF\",\n"
                           "\"xxxx\",\n\"xxxx\",\n\"xxxx\",\n\"xxxx\"};\n";
  MainWindow& host = StartHost();
  EditorView& view = host.Views().Primary();
  const auto send = [&](UINT msg, WPARAM w, LPARAM l) { return VireoSendMessage(view.Handle(), msg, w, l); };
  send(QsciScintillaBase::SCI_MARKERDEFINEPIXMAP, 4, reinterpret_cast<LPARAM>(lines));
  send(QsciScintillaBase::SCI_MARKERDEFINEPIXMAP, 5, reinterpret_cast<LPARAM>(text.c_str()));
  send(QsciScintillaBase::SCI_MARKERADD, 1, 4);
  send(QsciScintillaBase::SCI_MARKERADD, 2, 5);
  QsciScintilla& e = *view.Editor();
  const QImage shot = e.viewport()->grab().toImage();
  const long lineHeight = e.SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0UL);
  // The middle of margin 1, the symbol margin, which starts where margin 0 ends.
  const int x = static_cast<int>(e.SendScintilla(QsciScintillaBase::SCI_GETMARGINWIDTHN, 0UL) +
                                 e.SendScintilla(QsciScintillaBase::SCI_GETMARGINWIDTHN, 1UL) / 2);
  const auto colourAt = [&](int line) {
    // The grabbed picture is in device pixels and the editor measures in logical ones, so both
    // coordinates are scaled. At a ratio of 2, a point 10 across is read at 20. Rows count from
    // the top of the document, which holds while the view is not scrolled.
    return shot.pixelColor(x * shot.width() / e.viewport()->width(),
                           static_cast<int>((line * lineHeight + lineHeight / 2) * shot.height() / e.viewport()->height()));
  };
  EXPECT_EQ(colourAt(1), QColor(255, 0, 0));
  EXPECT_EQ(colourAt(2), QColor(0, 0, 255));
}

TEST_F(EditorDriving, LayoutNamesTheScreenPointsOfTheLinesAndTheLoadedModules) {
  MainWindow& host = StartHost();
  EditorView& view = host.Views().Primary();
  const QString file = dir_.filePath("layout");
  ASSERT_TRUE(WriteHostLayout(host, file));
  std::map<QString, int> values;
  QStringList plugins;
  for (const QString& line : ReadLines(file)) {
    // Taken out before the split, since a plugin's name may hold spaces: "Vireo Test" alone would
    // break the rule of two parts a line.
    if (line.startsWith("plugin ")) {
      plugins << line;
      continue;
    }
    const QStringList parts = line.split(u' ');
    ASSERT_EQ(parts.size(), 2) << line.toStdString();
    values[parts[0]] = parts[1].toInt();
  }
  QsciScintilla& e = *view.Editor();
  const QPoint origin = e.viewport()->mapToGlobal(QPoint(0, 0));
  EXPECT_EQ(values["viewport-x"], origin.x());
  EXPECT_EQ(values["viewport-y"], origin.y());
  EXPECT_EQ(values["first-line"], 1);
  // Line 3, column 2 as the layout computes it is where the editor has it.
  const int x = values["margin-0"] + values["margin-1"] + 2 * values["char-width"];
  const int y = 2 * values["line-height"] + values["line-height"] / 2;
  const long pos = e.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMPOINT, static_cast<unsigned long>(x + 1), static_cast<long>(y));
  EXPECT_EQ(e.SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(pos)), 2);
  EXPECT_EQ(e.SendScintilla(QsciScintillaBase::SCI_GETCOLUMN, static_cast<unsigned long>(pos)), 2);
  // With a margin of no width, a report that left it out would still give the right x above.
  EXPECT_GT(values["margin-1"], 0);
  EXPECT_EQ(plugins, QStringList({QStringLiteral("plugin " VIREO_TEST_PLUGIN " Vireo Test")}));
}

}  // namespace

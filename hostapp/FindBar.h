// The Find bar under the editor views: a text to find in the active view,
// with Next and Previous, and in its replace form a replacement, Replace and
// Replace All. Enter finds the next match, Shift+Enter the one before,
// Escape closes the bar and gives the editor the keyboard back.
#pragma once

#include <QWidget>
#include <functional>

#include "hostapp/TextSearch.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QsciScintilla;

class FindBar : public QWidget {
  Q_OBJECT

 public:
  // editor gives the editor to search: that of the active view.
  FindBar(std::function<QsciScintilla*()> editor, QWidget* parent = nullptr);

  // Shows the bar with the field to find in focus, filled with the selected
  // text when that is part of one line.
  void OpenFind();
  // The same, with the replacement row.
  void OpenReplace();
  void Close();
  // The next and previous match of the text; with no text yet, the bar opens.
  void FindNext();
  void FindPrevious();
  void Replace();
  void ReplaceAll();

  // What the last action found, as the bar shows it.
  QString Status() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Open(bool replace);
  void Find(bool backward);
  void ShowOutcome(TFindOutcome outcome);

  std::function<QsciScintilla*()> editor_;
  QLineEdit* findText_;
  QPushButton* previous_;
  QPushButton* next_;
  QCheckBox* matchCase_;
  QLabel* replaceLabel_;
  QLineEdit* replaceText_;
  QPushButton* replace_;
  QPushButton* replaceAll_;
  QLabel* status_;
};

/*
 * Creates the editable drop-down of sent commands and appends to it; entries are added only
 * through AppendToHistory, not by typing.
 */
#include "windows/CommandHistory.h"

#include <QComboBox>

QComboBox* NewCommandHistory(QWidget* parent) {
  auto* box = new QComboBox(parent);
  box->setObjectName(QStringLiteral("history"));
  box->setEditable(true);
  box->setInsertPolicy(QComboBox::NoInsert);
  return box;
}

void AppendToHistory(QComboBox* history, const QString& text) {
  history->addItem(text);
  history->setCurrentIndex(history->count() - 1);
}

// The editable drop-down of earlier commands that the raw console and the
// eval prompt share.
#pragma once

class QComboBox;
class QString;
class QWidget;

// An editable combo box named "history" that never adds entries by itself:
// its owner appends every text it sends, duplicates and empty ones included,
// which the combo box's own insertion would not (and Enter would add twice).
QComboBox* NewCommandHistory(QWidget* parent);

// Appends text and makes it the current entry, so that Up walks back through
// the earlier ones; the box shows text afterwards.
void AppendToHistory(QComboBox* history, const QString& text);

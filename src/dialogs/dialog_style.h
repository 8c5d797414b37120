#pragma once
// Look shared by the dialogs.

#include <QFont>

class QAbstractButton;
class QBoxLayout;
class QDialog;
class QPushButton;
class QString;

// Tahoma where it exists; elsewhere Liberation Sans (Arial's metrics, close to Tahoma's widths),
// then DejaVu Sans, which every Debian desktop has.
QFont DialogFont(int APixelSize);

// Gives a push button room for its text with a margin on both sides, at least AMinWidth.
void FitButton(QAbstractButton *AButton, int AMinWidth = 90);

// The dialog's buttons at the bottom of ALayout: AOkText (the default, "OkButton"), which
// accepts the dialog, and "Отмена" ("CancelButton"), which rejects it. Gives the first.
QPushButton *AddOkCancelButtons(QDialog *ADialog, QBoxLayout *ALayout, const QString &AOkText);

#pragma once
// Look shared by the dialogs.

#include <QFont>

class QAbstractButton;

// Tahoma where it exists; elsewhere Liberation Sans (Arial's metrics, close to Tahoma's widths),
// then DejaVu Sans, which every Debian desktop has.
QFont DialogFont(int APixelSize);

// Gives a push button room for its text with a margin on both sides, at least AMinWidth.
void FitButton(QAbstractButton *AButton, int AMinWidth = 90);

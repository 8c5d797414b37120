#pragma once
// The file, folder and text questions and the list window that the card dialog asks the user,
// behind replaceable functions so that tests answer them without a real modal window.

#include <QString>

#include <functional>

class QWidget;
class TCardDataModule;

struct TDialogHooks
{
    // One existing file; empty when cancelled. AFilter as for QFileDialog ("Text (*.txt)"),
    // AInitialFile preselected when not empty.
    std::function<QString(QWidget *AParent, const QString &AFilter, const QString &AInitialFile)>
        GetOpenFileName;
    // An existing folder; empty when cancelled.
    std::function<QString(QWidget *AParent, const QString &ATitle, const QString &AStartDir)>
        GetExistingDirectory;
    // A line of text; false when cancelled.
    std::function<bool(QWidget *AParent, const QString &ACaption, const QString &APrompt,
                       QString *AText)>
        InputQuery;
    // Shows the chromatogram list of the card modally.
    std::function<void(QWidget *AParent, TCardDataModule &ACard)> ShowChromList;

    // The program's own windows for every function left empty.
    TDialogHooks withDefaults() const;
};

#pragma once
// The main window's four file dialogs behind a small interface, so that tests answer them.

#include <QString>
#include <QStringList>

class QWidget;

enum class TFileDialogKind
{
    CardOpen,    // CardOpenDialog: one card file
    CardSave,    // CardSaveDialog
    OldCardOpen, // OldCardOpenDialog: one old card file
    ChromOpen,   // ChromOpenDialog: several chromatogram files
};

// What a dialog remembers between uses: the folder it starts in and its file name.
struct TFileDialogState
{
    QString InitialDir;
    QString FileName;
};

// The one filter of each dialog ("description (mask)") and its default suffix.
QString FileDialogFilter(TFileDialogKind kind);
QString FileDialogDefaultSuffix(TFileDialogKind kind);

class TFileDialogs
{
public:
    virtual ~TFileDialogs() = default;
    // Shows the dialog; returns the chosen files (empty when cancelled). On OK the state's file
    // name becomes the (first) chosen file.
    virtual QStringList Execute(TFileDialogKind kind, TFileDialogState &state, QWidget *parent) = 0;
};

// The program's own dialogs (QFileDialog).
class TQtFileDialogs : public TFileDialogs
{
public:
    QStringList Execute(TFileDialogKind kind, TFileDialogState &state, QWidget *parent) override;
};

/*
 * Gives each file dialog kind a name filter and a default suffix, and runs a QFileDialog set up
 * for that kind. The dialog starts from the remembered state and writes the chosen file and its
 * folder back into it. CardOpen and CardSave share the filter and suffix and differ only in accept
 * and file mode.
 */
#include "app/file_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

QString FileDialogFilter(TFileDialogKind kind)
{
    switch (kind) {
    case TFileDialogKind::CardOpen:
    case TFileDialogKind::CardSave:
        return QStringLiteral("Файлы карт Шухарта (*.crd2)");
    case TFileDialogKind::OldCardOpen:
        return QStringLiteral("Файлы карт Шухарта v.1(*.crd) (*.crd)");
    case TFileDialogKind::ChromOpen:
        return QStringLiteral("Файлы хроматограмм (*.chr*)");
    }
    // Reached only for a value outside the listed kinds, which gets an empty filter.
    return {};
}

QString FileDialogDefaultSuffix(TFileDialogKind kind)
{
    switch (kind) {
    case TFileDialogKind::CardOpen:
    case TFileDialogKind::CardSave:
        return QStringLiteral("crd2");
    case TFileDialogKind::OldCardOpen:
        return QStringLiteral("crd");
    case TFileDialogKind::ChromOpen:
        return QStringLiteral("chr");
    }
    return {};
}

QStringList TQtFileDialogs::Execute(TFileDialogKind kind, TFileDialogState &state, QWidget *parent)
{
    QFileDialog dialog(parent);
    dialog.setNameFilter(FileDialogFilter(kind));
    // QFileDialog adds the default suffix to a typed name that has none.
    dialog.setDefaultSuffix(FileDialogDefaultSuffix(kind));
    if (!state.InitialDir.isEmpty())
        dialog.setDirectory(state.InitialDir);
    switch (kind) {
    case TFileDialogKind::CardSave:
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        break;
    case TFileDialogKind::ChromOpen:
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        // Only chromatograms allow several files in one choice.
        dialog.setFileMode(QFileDialog::ExistingFiles);
        dialog.setOption(QFileDialog::ReadOnly, false);
        dialog.setSizeGripEnabled(true);
        break;
    default:
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        break;
    }
    // A remembered file name wins over InitialDir when it is absolute; a relative one only
    // preselects the name.
    if (!state.FileName.isEmpty()) {
        const QFileInfo info(state.FileName);
        if (info.isAbsolute())
            dialog.setDirectory(info.absolutePath());
        dialog.selectFile(info.fileName());
    }
    // A cancel returns an empty list and leaves the state as it was.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList files = dialog.selectedFiles();
    // Only the first file is remembered, even when several were chosen.
    if (!files.isEmpty()) {
        state.FileName = files.first();
        state.InitialDir = QFileInfo(files.first()).absolutePath();
    }
    return files;
}

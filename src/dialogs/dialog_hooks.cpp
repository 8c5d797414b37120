/*
 * Supplies the program's own modal windows for any TDialogHooks function a caller left empty.
 * withDefaults works on a copy, so functions a test already set stay in place and the original
 * struct is left unchanged.
 */
#include "dialogs/dialog_hooks.h"

#include "dialogs/chrom_list_form.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>

namespace {

QString defaultOpenFile(QWidget *AParent, const QString &AFilter, const QString &AInitialFile)
{
    QFileDialog dialog(AParent, QStringLiteral("Открыть"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilter(AFilter);
    // A typed name without an extension gets ".chr".
    dialog.setDefaultSuffix(QStringLiteral("chr"));
    // With an initial file, the dialog opens in its folder with its name preselected.
    if (!AInitialFile.isEmpty()) {
        const QFileInfo info(AInitialFile);
        dialog.setDirectory(info.absolutePath());
        dialog.selectFile(info.fileName());
    }
    // Cancel, or an accept with no selection, gives an empty string, as the hook promises.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString defaultFolder(QWidget *AParent, const QString &ATitle, const QString &AStartDir)
{
    return QFileDialog::getExistingDirectory(AParent, ATitle, AStartDir, QFileDialog::ShowDirsOnly);
}

bool defaultInput(QWidget *AParent, const QString &ACaption, const QString &APrompt, QString *AText)
{
    bool ok = false;
    // The current text is the starting value; on cancel *AText is left unchanged.
    const QString text =
        QInputDialog::getText(AParent, ACaption, APrompt, QLineEdit::Normal, *AText, &ok);
    if (ok)
        *AText = text;
    return ok;
}

void defaultChromList(QWidget *AParent, TCardDataModule &ACard)
{
    // The form lives on the stack, and exec blocks until it is closed.
    TChromListForm form(ACard, AParent);
    form.exec();
}

} // namespace

TDialogHooks TDialogHooks::withDefaults() const
{
    TDialogHooks h = *this;
    if (!h.GetOpenFileName)
        h.GetOpenFileName = defaultOpenFile;
    if (!h.GetExistingDirectory)
        h.GetExistingDirectory = defaultFolder;
    if (!h.InputQuery)
        h.InputQuery = defaultInput;
    if (!h.ShowChromList)
        h.ShowChromList = defaultChromList;
    return h;
}

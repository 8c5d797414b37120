/*
 * Shows a prepared report in Qt's print preview and prints it. ShowReportPreview sets a printer to
 * the report's page and lets the dialog repaint the whole document through paintDocument when
 * asked. It adds an export button to the dialog's tool bar, and each format in its menu asks for a
 * file name and calls the export module. PrintReport asks for a printer and then paints. The
 * document and export module are only borrowed and must outlive the modal dialog.
 */
#include "reports/report_preview.h"

#include "reports/export_module.h"
#include "reports/report_painter.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

namespace {

QString exportTitle(int langCode)
{
    // Language code 2 gives English; any other code gives Russian.
    return langCode == 2 ? QStringLiteral("Export") : QStringLiteral("Экспорт");
}

void exportFromPreview(const report::Document &doc, const TExportMod &mod, TExportFormat format,
                       QWidget *parent)
{
    const QString suffix = TExportMod::Suffix(format);
    // The filter shows the format's name followed by its suffix pattern in brackets.
    const QString filter = TExportMod::FormatName(format, mod.LangCode) + QStringLiteral(" (*.") +
                           suffix + QLatin1Char(')');
    // An existing file is never replaced without a question, whatever the stored setting says.
    const QString fileName = QFileDialog::getSaveFileName(parent, exportTitle(mod.LangCode),
                                                          mod.DefaultFileName(format), filter);
    // An empty name means the dialog was cancelled, so nothing is written.
    if (fileName.isEmpty())
        return;
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = mod.Export(doc, format, fileName, &error);
    // The cursor is restored before any warning, so the message box does not show a wait cursor.
    QApplication::restoreOverrideCursor();
    if (!ok)
        QMessageBox::warning(parent, exportTitle(mod.LangCode),
                             QStringLiteral("Не удалось записать отчёт в файл %1:\n%2")
                                 .arg(QDir::toNativeSeparators(fileName), error));
}

} // namespace

void SetUpPrinter(QPrinter &printer, const report::Document &doc)
{
    // The whole sheet becomes the paint area, matching the zero-margin layout and the painter's
    // own margin placement.
    printer.setFullPage(true);
    printer.setPageLayout(doc.setup.pageLayout());
    printer.setDocName(doc.title);
}

bool ShowReportPreview(const report::Document &doc, const TExportMod *exportMod, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    SetUpPrinter(printer, doc);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(doc.title);
    dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
    // doc is captured by reference; the dialog is run and destroyed within this function, so doc
    // outlives every repaint.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&doc](QPrinter *p) {
        p->setFullPage(true);
        report::paintDocument(doc, *p);
    });
    // With no module, or a module without formats, the preview has no export button.
    if (exportMod && !exportMod->Formats().isEmpty()) {
        // The button goes on the first tool bar found; when there is none, the preview silently
        // has no export button.
        if (auto *toolBar = dialog.findChild<QToolBar *>()) {
            // The menu is owned by the dialog and the button by the tool bar, so both go with the
            // dialog.
            auto *menu = new QMenu(&dialog);
            for (TExportFormat format : exportMod->Formats()) {
                QAction *action =
                    menu->addAction(TExportMod::FormatName(format, exportMod->LangCode));
                // Using the dialog as the context object ends each connection when the dialog is
                // destroyed.
                QObject::connect(action, &QAction::triggered, &dialog,
                                 [&doc, exportMod, format, &dialog] {
                                     exportFromPreview(doc, *exportMod, format, &dialog);
                                 });
            }
            auto *button = new QToolButton(toolBar);
            button->setText(exportTitle(exportMod->LangCode));
            button->setToolTip(exportTitle(exportMod->LangCode));
            button->setIcon(dialog.style()->standardIcon(QStyle::SP_DialogSaveButton));
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            button->setPopupMode(QToolButton::InstantPopup);
            button->setMenu(menu);
            // The object name lets the button be found with findChild.
            button->setObjectName(QStringLiteral("ExportButton"));
            toolBar->addSeparator();
            toolBar->addWidget(button);
        }
    }
    dialog.exec();
    // Returns true however the dialog was closed.
    return true;
}

bool PrintReport(const report::Document &doc, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    SetUpPrinter(printer, doc);
    QPrintDialog dialog(&printer, parent);
    // When the print dialog is cancelled, nothing is painted.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    return report::paintDocument(doc, printer);
}

/*
 * Builds the About box: a bold 22-pixel centred title, the version text the caller passes, three
 * centred lines on the program's purpose and a centred "Закрыть" button that accepts the dialog.
 * The title, version and button carry object names, so they can be found by name.
 */
#include "dialogs/about_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFAbout::TFAbout(const QString &versionText, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FAbout"));
    setWindowTitle(QStringLiteral("О программе"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 14);

    auto *title = new QLabel(QStringLiteral("Карты Шухарта"), this);
    title->setObjectName(QStringLiteral("TitleLabel"));
    QFont big = title->font();
    big.setPixelSize(22);
    big.setBold(true);
    title->setFont(big);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);

    auto *version = new QLabel(versionText, this);
    version->setObjectName(QStringLiteral("VersionLabel"));
    version->setAlignment(Qt::AlignCenter);
    layout->addWidget(version);
    layout->addSpacing(10);

    // The purpose sentence is split over three labels, one per line, each centred on its own.
    for (const QString &line : {QStringLiteral("Программа для контроля стабильности результатов "),
                                QStringLiteral("хроматографических анализов"),
                                QStringLiteral("с помощью контрольных карт Шухарта")}) {
        auto *label = new QLabel(line, this);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
    layout->addSpacing(10);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *close =
        buttons->addButton(QStringLiteral("Закрыть"), QDialogButtonBox::AcceptRole);
    close->setObjectName(QStringLiteral("CloseButton"));
    buttons->setCenterButtons(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    // SetFixedSize makes the dialog take exactly the layout's size hint and stops the user from
    // resizing it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

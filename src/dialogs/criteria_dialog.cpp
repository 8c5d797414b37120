/*
 * Shows the eight pattern pictures, one per tab, with a close button, and returns no choice.
 * InitShewhartResources runs before the loop, so the pictures are built only after it.
 */
#include "dialogs/criteria_dialog.h"

#include "common/resources_init.h"

#include <QDialogButtonBox>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// A vector picture drawn at the widget's size.
class TSvgPicture : public QWidget
{
public:
    // The renderer reads the file while it is constructed; IsValid reports whether that read
    // succeeded.
    TSvgPicture(const QString &path, QWidget *parent) : QWidget(parent), m_renderer(path, this) {}
    bool IsValid() const { return m_renderer.isValid(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Scales the picture to the whole widget, 560×400 here, whatever the picture's own
        // proportions.
        m_renderer.render(&painter, QRectF(rect()));
    }

private:
    QSvgRenderer m_renderer;
};

} // namespace

TXImageForm::TXImageForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("XImageForm"));
    InitShewhartResources();
    setWindowTitle(QStringLiteral("Проверка структур на особые причины"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("PageControl1"));
    // Counting starts at 1 so that the tab title and the resource name use the same number.
    for (int i = 1; i <= CriteriaCount; ++i) {
        auto *page = new QWidget(m_tabs);
        auto *pageLayout = new QVBoxLayout(page);
        auto *picture = new TSvgPicture(PicturePath(i), page);
        picture->setObjectName(QStringLiteral("Criterion%1").arg(i));
        picture->setFixedSize(560, 400);
        pageLayout->addWidget(picture, 0, Qt::AlignCenter);
        m_tabs->addTab(page, QStringLiteral("Критерий %1").arg(i));
    }
    layout->addWidget(m_tabs);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *close =
        buttons->addButton(QStringLiteral("Закрыть"), QDialogButtonBox::AcceptRole);
    close->setObjectName(QStringLiteral("CloseButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    // The dialog takes its layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString TXImageForm::PicturePath(int criterion)
{
    // The number is not range-checked; it goes into the name as given.
    return QStringLiteral(":/criteria/criterion%1.svg").arg(criterion);
}

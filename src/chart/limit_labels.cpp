/*
 * Builds the group box that lists the control limits as text under the chart. The constructor
 * creates seven named labels in a vertical layout. SetLabels then copies the text and visibility
 * of each TLimitLabels entry onto the label of the same name. The box computes nothing itself, so
 * SetLabels must be called after every calculation.
 */
#include "chart/limit_labels.h"

#include "chart/chart_texts.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// Every label uses 13-pixel Arial and can be selected with the mouse. The label's colour changes
// only when a valid colour is given.
QLabel *makeLabel(QWidget *parent, const char *name, const QColor &color)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(13);
    label->setFont(f);
    // An invalid QColor, such as the default-constructed one, leaves the palette's text colour as
    // it is.
    if (color.isValid()) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, color);
        label->setPalette(p);
    }
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The reason why no limits are computed is a sentence.
    label->setWordWrap(true);
    return label;
}

} // namespace

TLimitLabelsBox::TLimitLabelsBox(QWidget *parent)
    : QGroupBox(QStringLiteral("Контрольные границы"), parent)
{
    setObjectName(QStringLiteral("LimitLabelsBox"));
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(1);
    layout->setContentsMargins(8, 4, 8, 4);
    // Action limits are red, warning limits blue and the centre line green, matching the mini
    // chart's use of colour by limit kind.
    const QColor red(255, 0, 0), green(0, 128, 0), blue(0, 0, 255);
    UCLEdit = makeLabel(this, "UCLEdit", red);
    UCLPEdit = makeLabel(this, "UCLPEdit", blue);
    CLEdit = makeLabel(this, "CLEdit", green);
    LCLPEdit = makeLabel(this, "LCLPEdit", blue);
    LCLEdit = makeLabel(this, "LCLEdit", red);
    OmegaEdit = makeLabel(this, "OmegaEdit", QColor());
    StdDevEdit = makeLabel(this, "StdDevEdit", QColor());
    // The stacking runs from the upper limit down to the lower one, then the two deviation lines
    // follow.
    for (QLabel *l : {UCLEdit, UCLPEdit, CLEdit, LCLPEdit, LCLEdit, OmegaEdit, StdDevEdit})
        layout->addWidget(l);
}

void TLimitLabelsBox::SetLabels(const TLimitLabels &labels)
{
    // The pairing order differs from the layout order. This does no harm, because each label gets
    // only the entry with its own name.
    const std::pair<QLabel *, const TLimitLabel *> all[] = {
        {UCLEdit, &labels.UCLEdit},       {CLEdit, &labels.CLEdit},
        {LCLEdit, &labels.LCLEdit},       {UCLPEdit, &labels.UCLPEdit},
        {LCLPEdit, &labels.LCLPEdit},     {OmegaEdit, &labels.OmegaEdit},
        {StdDevEdit, &labels.StdDevEdit},
    };
    for (const auto &[label, value] : all) {
        label->setText(value->Text);
        label->setVisible(value->Visible);
    }
}

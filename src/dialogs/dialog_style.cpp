#include "dialogs/dialog_style.h"

#include <QAbstractButton>
#include <QFontMetrics>

#include <algorithm>

QFont DialogFont(int APixelSize)
{
    QFont f;
    f.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"),
                   QStringLiteral("DejaVu Sans")});
    f.setPixelSize(APixelSize);
    return f;
}

void FitButton(QAbstractButton *AButton, int AMinWidth)
{
    const int text = AButton->fontMetrics().horizontalAdvance(AButton->text());
    AButton->setMinimumWidth(std::max(AMinWidth, text + 28));
}

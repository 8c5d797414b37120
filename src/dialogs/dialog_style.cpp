#include "dialogs/dialog_style.h"

#include "common/interface_fonts.h"

#include <QAbstractButton>
#include <QFontMetrics>

#include <algorithm>

QFont DialogFont(int APixelSize)
{
    QFont f;
    f.setFamilies(InterfaceFontFamilies());
    f.setPixelSize(APixelSize);
    return f;
}

void FitButton(QAbstractButton *AButton, int AMinWidth)
{
    const int text = AButton->fontMetrics().horizontalAdvance(AButton->text());
    AButton->setMinimumWidth(std::max(AMinWidth, text + 28));
}

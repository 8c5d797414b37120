/*
 * Lets a spin field accept any whole number while it is being typed. A number the base validator
 * refuses is held as intermediate. When the field is left, the number is clamped to the range, so
 * 250 typed into 0…100 becomes 100.
 */
#include "dialogs/spin_edit.h"

#include <algorithm>

TSpinEdit::TSpinEdit(QWidget *AParent) : QSpinBox(AParent)
{
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
}

QValidator::State TSpinEdit::validate(QString &AInput, int &APos) const
{
    const QValidator::State state = QSpinBox::validate(AInput, APos);
    if (state != QValidator::Invalid)
        return state;
    bool ok = false;
    AInput.trimmed().toInt(&ok);
    return ok ? QValidator::Intermediate : QValidator::Invalid;
}

void TSpinEdit::fixup(QString &AInput) const
{
    bool ok = false;
    const int typed = AInput.trimmed().toInt(&ok);
    if (ok) {
        AInput = QString::number(std::clamp(typed, minimum(), maximum()));
        return;
    }
    QSpinBox::fixup(AInput);
}

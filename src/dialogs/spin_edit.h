#pragma once
// A whole-number spin field that takes any typed number and moves it to the nearest limit when
// the field is left, instead of refusing the keystroke that goes past a limit.

#include <QSpinBox>

class TSpinEdit : public QSpinBox
{
    Q_OBJECT
public:
    explicit TSpinEdit(QWidget *AParent = nullptr);

protected:
    QValidator::State validate(QString &AInput, int &APos) const override;
    void fixup(QString &AInput) const override;
};

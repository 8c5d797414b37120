#pragma once
// The small question that follows switching a subgroup off: why. It can be skipped, and it can
// be told not to come again (the "AskExcludeReason" setting).

#include <QDialog>

class QCheckBox;
class QLineEdit;

class TExcludeReasonForm : public QDialog
{
    Q_OBJECT
public:
    static constexpr int MaxReasonLength = 500;

    explicit TExcludeReasonForm(int ASubGroup, QWidget *AParent = nullptr);

    QString Reason() const;
    bool DontAskAgain() const;

    // Shows the question modally. True with the reason when answered, false when skipped;
    // *ADontAsk tells whether the analyst asked not to be asked again, either way.
    static bool Ask(QWidget *AParent, int ASubGroup, QString *AReason, bool *ADontAsk);

private:
    QLineEdit *ReasonEdit = nullptr;
    QCheckBox *DontAskBox = nullptr;
};

/*
 * Asks for an optional reason after a subgroup is switched off. Ask builds the form on the stack,
 * runs it modally and reads both answers before the form is destroyed. It passes back the reason
 * only when the question is answered, and the don't-ask choice whether it is answered or skipped.
 * Either out pointer may be null, and that answer is then dropped.
 */
#include "dialogs/exclude_reason_form.h"

#include "dialogs/dialog_style.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TExcludeReasonForm::TExcludeReasonForm(int ASubGroup, QWidget *AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("ExcludeReasonForm"));
    setWindowTitle(QStringLiteral("Причина выключения"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFont(DialogFont(13));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 10);

    auto *label = new QLabel(
        QStringLiteral("Подгруппа %1 выключена. Причина (можно не указывать):").arg(ASubGroup),
        this);
    layout->addWidget(label);
    ReasonEdit = new QLineEdit(this);
    ReasonEdit->setObjectName(QStringLiteral("ReasonEdit"));
    // The edit refuses typing past MaxReasonLength characters (500).
    ReasonEdit->setMaxLength(MaxReasonLength);
    ReasonEdit->setMinimumWidth(380);
    ReasonEdit->setPlaceholderText(QStringLiteral("например: сбой ввода пробы"));
    label->setBuddy(ReasonEdit);
    layout->addWidget(ReasonEdit);
    DontAskBox = new QCheckBox(QStringLiteral("Больше не спрашивать"), this);
    DontAskBox->setObjectName(QStringLiteral("DontAskBox"));
    DontAskBox->setToolTip(QStringLiteral("Вернуть вопрос можно в окне «Настройки»."));
    layout->addWidget(DontAskBox);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("ОК"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OkButton"));
    ok->setDefault(true);
    QPushButton *skip =
        buttons->addButton(QStringLiteral("Пропустить"), QDialogButtonBox::RejectRole);
    skip->setObjectName(QStringLiteral("SkipButton"));
    FitButton(ok);
    FitButton(skip);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Focus starts in the edit, so the analyst can type at once.
    ReasonEdit->setFocus();
}

QString TExcludeReasonForm::Reason() const
{
    // A reason made only of spaces comes back empty.
    return ReasonEdit->text().trimmed();
}

bool TExcludeReasonForm::DontAskAgain() const
{
    return DontAskBox->isChecked();
}

bool TExcludeReasonForm::Ask(QWidget *AParent, int ASubGroup, QString *AReason, bool *ADontAsk)
{
    TExcludeReasonForm form(ASubGroup, AParent);
    const bool answered = form.exec() == QDialog::Accepted;
    if (ADontAsk)
        *ADontAsk = form.DontAskAgain();
    if (AReason)
        *AReason = answered ? form.Reason() : QString();
    return answered;
}

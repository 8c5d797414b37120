/*
 * Builds and runs the two stage dialogs on a card's stages. The constructor reads the card's
 * source data and stage list to show the current stages and to pre-fill either the reference
 * period or the start of the new stage. accept() passes the entries to stages::FixLimits or
 * stages::StartStage; a date period is first turned into subgroup numbers by stages::RowsOfDates.
 * When the card call fails, its error text goes to ErrorLabel and the dialog stays open. Only
 * success closes it with Accepted, which ExecFor returns as true.
 */
#include "dialogs/stage_dialog.h"

#include "card/card_data_module.h"
#include "card/card_stages.h"
#include "card/date_time.h"
#include "dialogs/dialog_style.h"

#include <QButtonGroup>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The most characters the reason field accepts.
constexpr int MaxReasonLength = 500;

// The date of source row i (its first value with a date), or an invalid date.
QDate rowDate(const TCardDataModule &card, int row)
{
    // Rows are numbered from 1, so row 0 or a row past MaxSubGroups gives an invalid date.
    if (row < 1 || row > MaxSubGroups)
        return {};
    // At least one measure is scanned even when MeasureCount is zero or negative, and never more
    // than MaxMeasures.
    for (int j = 1; j <= std::clamp(card.SourceData.MeasureCount, 1, MaxMeasures); ++j) {
        const QDateTime dt = cardtime::ToDateTime(card.SourceData.Data[row].SourceDateTime[j]);
        // A zero stamp counts as no date, whatever date it would convert to, so the scan moves on
        // to the next measure.
        if (dt.isValid() && card.SourceData.Data[row].SourceDateTime[j] != 0)
            return dt.date();
    }
    return {};
}

} // namespace

TStageDialog::TStageDialog(TCardDataModule &ACard, TMode AMode, int ADefaultRow, QWidget *AParent)
    : QDialog(AParent), m_card(ACard), m_mode(AMode)
{
    const bool fix = AMode == TMode::FixLimits;
    setObjectName(fix ? QStringLiteral("FixLimitsDialog") : QStringLiteral("NewStageDialog"));
    setWindowTitle(fix ? QStringLiteral("Зафиксировать границы") : QStringLiteral("Новый этап"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFont(DialogFont(13));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 10);

    // The subgroup count is clamped to 0…MaxSubGroups so the spin ranges below never reach past
    // the card's arrays.
    const int rows = std::clamp(ACard.SourceData.SubGroupCount, 0, MaxSubGroups);
    QStringList stageLines;
    for (int s = 0; s < static_cast<int>(ACard.Stages.Items.size()); ++s)
        stageLines << stages::StageText(ACard, s);
    const TMeasure &src = ACard.SourceData;
    // The wording for an XGas card whose limits come from a subgroup range that is not held. It
    // appears only in the text shown when the card has no stages.
    const bool byRange = src.CardType == TCardType::cardttypeXGas && src.StandartWithDiapason &&
                         !src.StandartYes && src.StartStandartDiapason != src.EndStandartDiapason;
    const QString now =
        src.StandartYes ? QStringLiteral("Границы сейчас рассчитываются по стандартным значениям.")
        : byRange       ? QStringLiteral("Границы сейчас рассчитываются по диапазону подгрупп %1–%2 («По "
                                               "диапазону»), но не зафиксированы.")
                        .arg(src.StartStandartDiapason)
                        .arg(src.EndStandartDiapason)
                  : QStringLiteral("Границы сейчас рассчитываются по всей карте.");
    // With no stages, the label explains how the limits are computed now; otherwise it shows one
    // line per stage.
    StagesLabel = new QLabel(stageLines.isEmpty() ? now : stageLines.join(QLatin1Char('\n')), this);
    StagesLabel->setObjectName(QStringLiteral("StagesLabel"));
    StagesLabel->setWordWrap(true);
    StagesLabel->setMinimumWidth(460);
    layout->addWidget(StagesLabel);

    auto *grid = new QGridLayout;
    FromEdit = new QSpinBox(this);
    FromEdit->setObjectName(QStringLiteral("FromEdit"));
    ToEdit = new QSpinBox(this);
    ToEdit->setObjectName(QStringLiteral("ToEdit"));
    // A default row of 0 is treated as row 1, and a negative stage index is taken as stage 0, so
    // the index into Items below stays valid.
    const int stage = std::max(0, stages::StageOfRow(ACard.Stages, std::max(ADefaultRow, 1)));
    const int stageStart =
        ACard.Stages.empty() ? 1 : ACard.Stages.Items[static_cast<std::size_t>(stage)].Start;
    if (fix) {
        layout->addWidget(new QLabel(
            QStringLiteral("Опорный период: по его подгруппам рассчитываются центральная линия и "
                           "границы, которые дальше не меняются."),
            this));
        // The period may not run past the end of its stage nor past the card's last subgroup.
        const int stageLast = ACard.Stages.empty()
                                  ? rows
                                  : std::min(rows, stages::StageLastRow(ACard.Stages, stage, rows));
        // The maximum is at least 1, so a card with no subgroups still gets a valid range of 1…1.
        FromEdit->setRange(1, std::max(rows, 1));
        ToEdit->setRange(1, std::max(rows, 1));
        // For a stage starting at 5 and ending at 40, the period is 5…24. For a stage ending at
        // 10, it is 5…10. If the stage has no rows after its start, both ends are 5.
        FromEdit->setValue(stageStart);
        // Twenty subgroups are the usual reference period, when the stage has them.
        ToEdit->setValue(std::max(stageStart, std::min(stageLast, stageStart + 19)));
        BySubGroupsButton = new QRadioButton(QStringLiteral("подгруппы с"), this);
        BySubGroupsButton->setObjectName(QStringLiteral("BySubGroupsButton"));
        ByDatesButton = new QRadioButton(QStringLiteral("измеренные с"), this);
        ByDatesButton->setObjectName(QStringLiteral("ByDatesButton"));
        auto *group = new QButtonGroup(this);
        group->addButton(BySubGroupsButton);
        group->addButton(ByDatesButton);
        BySubGroupsButton->setChecked(true);
        FromDateEdit = new QDateEdit(this);
        FromDateEdit->setObjectName(QStringLiteral("FromDateEdit"));
        ToDateEdit = new QDateEdit(this);
        ToDateEdit->setObjectName(QStringLiteral("ToDateEdit"));
        for (QDateEdit *e : {FromDateEdit, ToDateEdit}) {
            e->setCalendarPopup(true);
            e->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        }
        // Dates are pre-filled from the chosen subgroups. When the first of them has no date, the
        // date option is disabled and today is shown.
        const QDate first = rowDate(ACard, FromEdit->value());
        const QDate last = rowDate(ACard, ToEdit->value());
        FromDateEdit->setDate(first.isValid() ? first : QDate::currentDate());
        // A missing end date copies the start date, so the initial date range is not reversed.
        ToDateEdit->setDate(last.isValid() ? last : FromDateEdit->date());
        const bool dated = first.isValid();
        ByDatesButton->setEnabled(dated);
        grid->addWidget(BySubGroupsButton, 0, 0);
        grid->addWidget(FromEdit, 0, 1);
        grid->addWidget(new QLabel(QStringLiteral("по"), this), 0, 2);
        grid->addWidget(ToEdit, 0, 3);
        grid->addWidget(ByDatesButton, 1, 0);
        grid->addWidget(FromDateEdit, 1, 1);
        grid->addWidget(new QLabel(QStringLiteral("по"), this), 1, 2);
        grid->addWidget(ToDateEdit, 1, 3);
        // Only the fields of the chosen way are editable. The lambda also runs once right away to
        // set the initial state.
        const auto update = [this] {
            const bool byRows = BySubGroupsButton->isChecked();
            FromEdit->setEnabled(byRows);
            ToEdit->setEnabled(byRows);
            FromDateEdit->setEnabled(!byRows);
            ToDateEdit->setEnabled(!byRows);
        };
        connect(BySubGroupsButton, &QRadioButton::toggled, this, update);
        update();
    } else {
        const int lastStart = ACard.Stages.empty() ? 1 : ACard.Stages.Items.back().Start;
        // A new stage must start after the last stage's start and at most one past the last
        // subgroup, capped at MaxSubGroups. For 30 subgroups with the last stage starting at 21,
        // the range is 22…31. When the stages already reach the end, both limits are rows + 1.
        FromEdit->setRange(std::min(lastStart + 1, rows + 1), std::min(rows + 1, MaxSubGroups));
        // The analyst's row is offered only when it lies after the last stage's start; otherwise
        // the slot after the last subgroup is offered. The spin box clamps either value to its
        // range.
        FromEdit->setValue(ADefaultRow > lastStart ? ADefaultRow : rows + 1);
        grid->addWidget(new QLabel(QStringLiteral("Новый этап начинается с подгруппы"), this), 0,
                        0);
        grid->addWidget(FromEdit, 0, 1);
        ToEdit->hide();
    }
    // An empty stretching column keeps the fields at their natural width on the left.
    grid->setColumnStretch(4, 1);
    layout->addLayout(grid);

    // When fixing limits, the label marks the reason as required only if the default row's stage
    // is already fixed. Otherwise the note is optional.
    auto *reasonLabel = new QLabel(
        fix ? (stage < static_cast<int>(ACard.Stages.Items.size()) &&
                       ACard.Stages.Items[static_cast<std::size_t>(stage)].Fixed()
                   ? QStringLiteral("Причина нового расчёта (обязательно):")
                   : QStringLiteral("Примечание (можно не указывать):"))
            : QStringLiteral("Причина (замена колонки, стандартного образца, методики…):"),
        this);
    layout->addWidget(reasonLabel);
    ReasonEdit = new QLineEdit(this);
    ReasonEdit->setObjectName(QStringLiteral("ReasonEdit"));
    ReasonEdit->setMaxLength(MaxReasonLength);
    reasonLabel->setBuddy(ReasonEdit);
    layout->addWidget(ReasonEdit);
    ErrorLabel = new QLabel(this);
    ErrorLabel->setObjectName(QStringLiteral("ErrorLabel"));
    ErrorLabel->setWordWrap(true);
    ErrorLabel->setStyleSheet(QStringLiteral("color: #c00000"));
    ErrorLabel->hide();
    layout->addWidget(ErrorLabel);

    AddOkCancelButtons(this, layout,
                       fix ? QStringLiteral("Зафиксировать") : QStringLiteral("Начать этап"));
    // Typing starts in the reason field, since the period is already pre-filled.
    ReasonEdit->setFocus();
}

void TStageDialog::accept()
{
    QString error;
    bool done = false;
    if (m_mode == TMode::FixLimits) {
        // The subgroup fields are used as they are, unless the date option is chosen; RowsOfDates
        // then overwrites first and last.
        int first = FromEdit->value();
        int last = ToEdit->value();
        double from = 0;
        double to = 0;
        if (ByDatesButton->isChecked()) {
            // The period covers whole days, from the start of the first day to the end of the
            // last.
            from = cardtime::FromDateTime(FromDateEdit->date().startOfDay());
            to = cardtime::FromDateTime(ToDateEdit->date().endOfDay());
            // When no subgroup falls within the dates, the error is set and FixLimits is not
            // called.
            if (!stages::RowsOfDates(m_card, from, to, &first, &last)) {
                error = QStringLiteral("Ни одна подгруппа не измерена с %1 по %2.")
                            .arg(FromDateEdit->date().toString(QStringLiteral("dd.MM.yyyy")),
                                 ToDateEdit->date().toString(QStringLiteral("dd.MM.yyyy")));
            }
        }
        if (error.isEmpty())
            done = stages::FixLimits(m_card, first, last, ReasonEdit->text(), &error, from, to);
    } else {
        done = stages::StartStage(m_card, FromEdit->value(), ReasonEdit->text(), &error);
    }
    // On failure the card's error text is shown and the dialog stays open; QDialog::accept is
    // reached only on success.
    if (!done) {
        ErrorLabel->setText(error);
        ErrorLabel->show();
        return;
    }
    QDialog::accept();
}

bool TStageDialog::ExecFor(TCardDataModule &ACard, TMode AMode, int ADefaultRow, QWidget *AParent)
{
    // The dialog lives on the stack and is destroyed when ExecFor returns.
    TStageDialog dialog(ACard, AMode, ADefaultRow, AParent);
    return dialog.exec() == QDialog::Accepted;
}

// The main window's part of the special-cause check: the findings list under the results
// table, the marks on the chart and the choice of a finding's run.

#include "app/main_window.h"

#include "app/results_view.h"
#include "app/source_table.h"
#include "card/card_data_module.h"
#include "card/card_rules.h"
#include "card/special_causes.h"
#include "chart/card_chart.h"

#include <QListWidget>

#include <algorithm>

namespace {

constexpr int FirstRole = Qt::UserRole;
constexpr int LastRole = Qt::UserRole + 1;

// The source-table row (1-based) of subgroup k of the last calculation: its number in the card.
// 0 when the table no longer has it.
int SourceRowOf(const TCardDataModule &card, int k)
{
    if (k < 1 || k > MaxSubGroups)
        return 0;
    const int number = card.CalcData.SubGroupIndex[k];
    const int count = std::clamp(card.SourceData.SubGroupCount, 0, MaxSubGroups);
    return number >= 1 && number <= count ? number : 0;
}

} // namespace

void TControlMain::ShowSpecialCauses()
{
    const std::vector<SpecialCauseFinding> findings = CardSpecialCauses(m_card);
    m_chart->SetSpecialCauses(m_card, findings);
    m_causeList->clear();
    for (const SpecialCauseFinding &f : findings) {
        auto *item = new QListWidgetItem(SpecialCauseText(m_card, f), m_causeList);
        item->setData(FirstRole, f.First);
        item->setData(LastRole, f.Last);
    }
    // The card's Westgard rules: a rejection and a warning told apart by words and colour.
    for (const cardrules::TRuleMark &m : m_card.RuleResult.Marks) {
        auto *item = new QListWidgetItem(m.Text, m_causeList);
        item->setData(FirstRole, m.First);
        item->setData(LastRole, m.Last);
        item->setForeground(m.Severity == westgard::TSeverity::Rejection ? QColor(190, 0, 0)
                                                                         : QColor(200, 110, 0));
    }
    m_causeList->setVisible(m_causeList->count() > 0);
}

void TControlMain::SelectSpecialCause(int index)
{
    const QListWidgetItem *item = m_causeList->item(index);
    if (!item)
        return;
    const int first = item->data(FirstRole).toInt();
    const int last = item->data(LastRole).toInt();
    m_chart->HighlightRun(m_card, first, last);

    // Results table: row k is subgroup k of the calculation.
    m_resultGrid->clearSelection();
    if (first >= 1 && last <= m_resultGrid->rowCount()) {
        m_resultGrid->setRangeSelected(
            QTableWidgetSelectionRange(first - 1, 0, last - 1, m_resultGrid->columnCount() - 1),
            true);
        m_resultGrid->scrollToItem(m_resultGrid->item(first - 1, 0));
    }

    // Source table: the stretch of rows from the run's first subgroup to its last, values only
    // (a switched-off row inside the stretch is not part of the run, but lies in between).
    const int top = SourceRowOf(m_card, first);
    const int bottom = SourceRowOf(m_card, last);
    if (top < 1 || bottom < top || bottom > m_sourceGrid->rowCount() ||
        m_sourceGrid->columnCount() < 3)
        return;
    m_sourceGrid->clearSelection();
    m_sourceGrid->setCurrentCell(top - 1, 2, QItemSelectionModel::NoUpdate);
    m_sourceGrid->setRangeSelected(
        QTableWidgetSelectionRange(top - 1, 2, bottom - 1, m_sourceGrid->columnCount() - 1), true);
    m_sourceGrid->scrollToItem(m_sourceGrid->item(top - 1, 2));
    MarkCurrentSubGroup();
}

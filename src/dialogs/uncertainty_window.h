#pragma once
// The window "Неопределённость измерений": the analyst's uncertainty entries of the card
// (reference materials, proficiency-test rounds, recovery experiments), the period of the
// control values, and the results with a bar of the components' shares. It is modeless and
// follows the card: Refresh() recomputes from the card as it now is. Every edit goes straight
// into the card's entries and is announced by EntriesChanged.

#include "card/uncertainty_card.h"

#include <QDialog>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QTableWidgetItem;
class TCardDataModule;

// The stacked bar of the shares of u_c² with its legend.
class TShareBar : public QWidget
{
    Q_OBJECT
public:
    explicit TShareBar(QWidget *parent = nullptr);
    void SetComponents(const std::vector<uncertainty::TComponent> &components,
                       const QString &separator);
    const std::vector<uncertainty::TComponent> &Components() const { return m_components; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    static QColor ColorOf(const QString &key);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<uncertainty::TComponent> m_components;
    QString m_separator;
};

class TUncertaintyWindow : public QDialog
{
    Q_OBJECT
public:
    explicit TUncertaintyWindow(TCardDataModule &card, QWidget *parent = nullptr);

    // Recomputes from the card; when the card's entries are not those shown (another card was
    // opened), shows the card's.
    void Refresh();
    // The file question for the pair card; unset: a QFileDialog.
    std::function<QString(QWidget *parent, const QString &startDir)> ChoosePairCard;

    // For tests and the help.
    const uncertainty::TEvaluation &Evaluation() const { return m_evaluation; }
    QTableWidget *RefTable() const { return m_refTable; }
    QTableWidget *RoundTable() const { return m_roundTable; }
    QTableWidget *RecoveryTable() const { return m_recoveryTable; }
    QTabWidget *EntryTabs() const { return m_tabs; }
    QLabel *ResultsLabel() const { return m_results; }
    QLabel *WarningsLabel() const { return m_warnings; }
    QLabel *CardLabel() const { return m_cardLabel; }
    TShareBar *ShareBar() const { return m_bar; }
    QRadioButton *PeriodAll() const { return m_periodAll; }
    QRadioButton *PeriodSubGroups() const { return m_periodSubGroups; }
    QRadioButton *PeriodDates() const { return m_periodDates; }
    QSpinBox *SubGroupFrom() const { return m_subFrom; }
    QSpinBox *SubGroupTo() const { return m_subTo; }
    QDateEdit *DateFrom() const { return m_dateFrom; }
    QDateEdit *DateTo() const { return m_dateTo; }
    QCheckBox *WholeProcedure() const { return m_whole; }
    QRadioButton *RepeatFromCard() const { return m_repeatCard; }
    QRadioButton *RepeatTyped() const { return m_repeatTyped; }
    QLineEdit *RepeatValue() const { return m_repeatValue; }
    QPushButton *ChoosePairButton() const { return m_choosePair; }
    QComboBox *ModeBox() const { return m_mode; }
    QDoubleSpinBox *CoverageBox() const { return m_coverage; }
    QCheckBox *ReportPageBox() const { return m_reportPage; }
    QPushButton *AddButton(int tab) const;
    QPushButton *RemoveButton(int tab) const;

signals:
    // The analyst changed the card's entries (the card is now modified).
    void EntriesChanged();

private:
    void Build();
    void FillControls();
    void FillTables();
    void Recompute();
    void ShowResults();
    void Changed();
    void OnCellChanged(QTableWidgetItem *item);
    void AddRow(int tab);
    void RemoveRows(int tab);
    void OnPeriodChanged();
    void OnRepeatChanged();
    void OnChoosePairCard();
    void UpdateEnabled();
    void ShowComputedColumns();
    double ReadNumber(const QString &text, bool *ok) const;
    QString NumberText(double value) const;

    TCardDataModule &m_card;
    uncertainty::TUncertaintyInput m_shown;
    uncertainty::TEvaluation m_evaluation;
    bool m_filling = false;

    QLabel *m_cardLabel = nullptr;
    QLabel *m_meaning = nullptr;
    QRadioButton *m_periodAll = nullptr;
    QRadioButton *m_periodSubGroups = nullptr;
    QRadioButton *m_periodDates = nullptr;
    QSpinBox *m_subFrom = nullptr;
    QSpinBox *m_subTo = nullptr;
    QDateEdit *m_dateFrom = nullptr;
    QDateEdit *m_dateTo = nullptr;
    QCheckBox *m_whole = nullptr;
    QRadioButton *m_repeatCard = nullptr;
    QRadioButton *m_repeatTyped = nullptr;
    QLineEdit *m_pairCard = nullptr;
    QPushButton *m_choosePair = nullptr;
    QLineEdit *m_repeatValue = nullptr;
    QSpinBox *m_repeatCount = nullptr;
    QComboBox *m_mode = nullptr;
    QDoubleSpinBox *m_coverage = nullptr;
    QCheckBox *m_reportPage = nullptr;
    QTabWidget *m_tabs = nullptr;
    QTableWidget *m_refTable = nullptr;
    QTableWidget *m_roundTable = nullptr;
    QTableWidget *m_recoveryTable = nullptr;
    QPushButton *m_add[3] = {};
    QPushButton *m_remove[3] = {};
    QLabel *m_results = nullptr;
    QLabel *m_warnings = nullptr;
    QLabel *m_refused = nullptr;
    TShareBar *m_bar = nullptr;
};

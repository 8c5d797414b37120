// The window "Неопределённость измерений" (uncertainty_window.h).

#include "dialogs/uncertainty_window.h"

#include "card/card_data_module.h"
#include "card/date_time.h"
#include "card/number_text.h"
#include "dialogs/dialog_style.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

using namespace uncertainty;

namespace {

enum Tab
{
    // The tab indices also index m_add and m_remove, and AddRow and RemoveRows receive them. They
    // must match the order in which the tabs are added.
    RefTab = 0,
    RoundTab = 1,
    RecoveryTab = 2,
};

// The columns of the three tables; the last ones are computed and read-only.
enum RefColumn
{
    // Values follow the header order given to makeTable, and the last member counts the columns.
    RefUsed,
    RefName,
    RefCertified,
    RefExpanded,
    RefK,
    RefMean,
    RefSD,
    RefCount,
    RefBias,
    RefCref,
    RefColumns
};
// RoundKind holds a combo box widget over an empty item rather than text.
enum RoundColumn
{
    RoundUsed,
    RoundName,
    RoundLab,
    RoundAssigned,
    RoundSpread,
    RoundKind,
    RoundParticipants,
    RoundBias,
    RoundCref,
    RoundColumns
};
// Both the recovery and the bias columns are computed; this table has no u(Cref) column.
enum RecoveryColumn
{
    RecUsed,
    RecName,
    RecUnspiked,
    RecSpiked,
    RecAdded,
    RecAddedU,
    RecRecovery,
    RecBias,
    RecColumns
};

// The grey fill marks cells the window computes and the user cannot edit.
const QColor kComputedFill(236, 236, 236);

// Creates an empty table with one column per header. Tooltips are paired with headers by position,
// and tips beyond the header count are ignored.
QTableWidget *makeTable(const QStringList &headers, const QStringList &tips, QWidget *parent)
{
    auto *t = new QTableWidget(0, int(headers.size()), parent);
    t->setHorizontalHeaderLabels(headers);
    for (int c = 0; c < headers.size() && c < tips.size(); ++c)
        if (QTableWidgetItem *h = t->horizontalHeaderItem(c))
            h->setToolTip(tips.at(c));
    t->verticalHeader()->setDefaultSectionSize(22);
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    t->horizontalHeader()->setStretchLastSection(false);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Any key starts editing, so typing on a selected cell replaces its text without a double
    // click first.
    t->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                       QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    return t;
}

// The check box cell has no editable flag. Only its check state changes, and that change reaches
// OnCellChanged through itemChanged.
QTableWidgetItem *checkItem(bool checked)
{
    auto *item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    item->setToolTip(QStringLiteral("Учитывать строку в оценке смещения"));
    return item;
}

// Without the editable flag the user cannot type into the cell. Its text is set only by
// ShowComputedColumns.
QTableWidgetItem *computedItem()
{
    auto *item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setBackground(kComputedFill);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// Number cells are right-aligned; name cells pass false and stay left-aligned.
QTableWidgetItem *textItem(const QString &text, bool number = true)
{
    auto *item = new QTableWidgetItem(text);
    if (number)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// Card and user texts are placed into rich-text labels, so markup characters in them must be
// escaped to be shown literally.
QString esc(const QString &text)
{
    return text.toHtmlEscaped();
}

} // namespace

// ---- the bar ----

TShareBar::TShareBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ShareBar"));
    // The bar widens with the window, but its height is fixed by sizeHint.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Each component key has a fixed colour so that the bar and its legend match. Any other key is
// drawn grey.
QColor TShareBar::ColorOf(const QString &key)
{
    if (key == QLatin1String("rw"))
        return QColor(70, 130, 180);
    if (key == QLatin1String("r"))
        return QColor(135, 185, 225);
    if (key == QLatin1String("bias"))
        return QColor(205, 92, 60);
    if (key == QLatin1String("meansd"))
        return QColor(240, 170, 90);
    if (key == QLatin1String("cref"))
        return QColor(120, 170, 90);
    return QColor(160, 160, 160);
}

void TShareBar::SetComponents(const std::vector<TComponent> &components, const QString &separator)
{
    m_components = components;
    m_separator = separator;
    // The height depends on the number of components, so the layout is told to ask for the size
    // again before the repaint.
    updateGeometry();
    update();
}

QSize TShareBar::sizeHint() const
{
    // The height is the bar area plus one legend line per component, with at least one line. For 3
    // components and a font height of 14, it is 30 + 3 × 16 = 78.
    const int lines = std::max<int>(1, int(m_components.size()));
    return {360, 30 + lines * (fontMetrics().height() + 2)};
}

QSize TShareBar::minimumSizeHint() const
{
    return {200, sizeHint().height()};
}

void TShareBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QRect bar(0, 4, width() - 1, 20);
    p.setPen(QColor(120, 120, 120));
    // With no components, only an empty frame with a note is drawn and no legend.
    if (m_components.empty()) {
        p.drawRect(bar);
        p.drawText(bar, Qt::AlignCenter, QStringLiteral("нет результата"));
        return;
    }
    // Segments are laid end to end, each as wide as its percent share of the bar. For a width of
    // 300 and shares of 60 and 40, they are 180 and 120 wide. A share that is not finite takes no
    // width.
    double x = bar.left();
    for (const TComponent &c : m_components) {
        const double share = std::isfinite(c.Share) ? c.Share : 0;
        const double w = bar.width() * share / 100;
        p.fillRect(QRectF(x, bar.top(), w, bar.height()), ColorOf(c.Key));
        x += w;
    }
    // The frame is drawn after the fills so that it stays visible over the coloured segments.
    p.setBrush(Qt::NoBrush);
    p.drawRect(bar);
    // The legend: a swatch, the name, the share.
    const int lh = fontMetrics().height() + 2;
    int y = bar.bottom() + 6;
    p.setPen(palette().color(QPalette::WindowText));
    // Each legend line repeats the segment colour and shows the share with the card's decimal
    // separator.
    for (const TComponent &c : m_components) {
        p.fillRect(QRect(0, y + 3, 12, lh - 6), ColorOf(c.Key));
        p.drawText(QRect(18, y, width() - 18, lh), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("%1 — %2 %").arg(c.Label, PercentText(c.Share, m_separator)));
        y += lh;
    }
}

// ---- the window ----

TUncertaintyWindow::TUncertaintyWindow(TCardDataModule &card, QWidget *parent)
    : QDialog(parent), m_card(card)
{
    setObjectName(QStringLiteral("UncertaintyWindow"));
    setWindowTitle(QStringLiteral("Неопределённость измерений"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    // Non-modal, so the card window stays usable while entries are typed here.
    setModal(false);
    Build();
    resize(1180, 820);
    // m_shown is the copy of the card's entries that the controls display. Refresh and the
    // handlers compare against it to tell whether anything changed.
    m_shown = m_card.Uncertainty;
    FillControls();
    Recompute();
}

QPushButton *TUncertaintyWindow::AddButton(int tab) const
{
    // Tabs outside 0…2 give nullptr.
    return tab >= 0 && tab < 3 ? m_add[tab] : nullptr;
}

QPushButton *TUncertaintyWindow::RemoveButton(int tab) const
{
    return tab >= 0 && tab < 3 ? m_remove[tab] : nullptr;
}

// Creates every widget and connects its signals, but fills in no values. FillControls does that
// afterwards with m_filling set, so the handlers do not write the filled values back into the
// card.
void TUncertaintyWindow::Build()
{
    auto *top = new QVBoxLayout(this);
    m_cardLabel = new QLabel(this);
    m_cardLabel->setObjectName(QStringLiteral("CardLabel"));
    m_cardLabel->setWordWrap(true);
    m_cardLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    top->addWidget(m_cardLabel);
    m_meaning = new QLabel(this);
    m_meaning->setWordWrap(true);
    m_meaning->setStyleSheet(QStringLiteral("color: #404040;"));
    top->addWidget(m_meaning);

    auto *columns = new QHBoxLayout;
    top->addLayout(columns, 3);
    auto *leftPane = new QWidget(this);
    // The left column is capped in width, and the results take twice its stretch.
    leftPane->setMaximumWidth(500);
    auto *left = new QVBoxLayout(leftPane);
    left->setContentsMargins(0, 0, 0, 0);
    columns->addWidget(leftPane, 2);

    // The period.
    auto *period = new QGroupBox(QStringLiteral("Период контрольных значений"), this);
    auto *pg = new QGridLayout(period);
    m_periodAll = new QRadioButton(QStringLiteral("Все подгруппы, участвующие в расчёте карты"));
    m_periodSubGroups = new QRadioButton(QStringLiteral("Подгруппы с"));
    m_periodDates = new QRadioButton(QStringLiteral("Даты с"));
    auto *periodGroup = new QButtonGroup(this);
    for (QRadioButton *b : {m_periodAll, m_periodSubGroups, m_periodDates})
        periodGroup->addButton(b);
    m_subFrom = new QSpinBox;
    m_subTo = new QSpinBox;
    for (QSpinBox *s : {m_subFrom, m_subTo})
        s->setRange(1, MaxSubGroups);
    m_dateFrom = new QDateEdit;
    m_dateTo = new QDateEdit;
    for (QDateEdit *d : {m_dateFrom, m_dateTo}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    }
    pg->addWidget(m_periodAll, 0, 0, 1, 4);
    pg->addWidget(m_periodSubGroups, 1, 0);
    pg->addWidget(m_subFrom, 1, 1);
    pg->addWidget(new QLabel(QStringLiteral("по")), 1, 2);
    pg->addWidget(m_subTo, 1, 3);
    pg->addWidget(m_periodDates, 2, 0);
    pg->addWidget(m_dateFrom, 2, 1);
    pg->addWidget(new QLabel(QStringLiteral("по")), 2, 2);
    pg->addWidget(m_dateTo, 2, 3);
    left->addWidget(period);
    // Any change to the period widgets writes the whole period back through OnPeriodChanged.
    connect(periodGroup, &QButtonGroup::buttonClicked, this, [this] { OnPeriodChanged(); });
    for (QSpinBox *s : {m_subFrom, m_subTo})
        connect(s, &QSpinBox::valueChanged, this, [this] { OnPeriodChanged(); });
    for (QDateEdit *d : {m_dateFrom, m_dateTo})
        connect(d, &QDateEdit::dateChanged, this, [this] { OnPeriodChanged(); });

    // The repeatability of duplicates.
    auto *rw = new QGroupBox(QStringLiteral("Внутрилабораторная прецизионность u(Rw)"), this);
    auto *rg = new QGridLayout(rw);
    m_whole = new QCheckBox(QStringLiteral("Контрольный образец проходит всю процедуру"));
    m_whole->setToolTip(QStringLiteral("Та же матрица и та же подготовка пробы, что у рабочих "
                                       "проб. Если нет, к u(Rw) добавляется повторяемость по "
                                       "дубликатам рабочих проб: u(Rw) = √(u(Rw)контр² + s_r²)"));
    m_repeatCard = new QRadioButton(QStringLiteral("s_r по карте параллельных определений:"));
    m_repeatTyped = new QRadioButton(QStringLiteral("s_r введено:"));
    auto *repeatGroup = new QButtonGroup(this);
    repeatGroup->addButton(m_repeatCard);
    repeatGroup->addButton(m_repeatTyped);
    m_pairCard = new QLineEdit;
    m_pairCard->setReadOnly(true);
    m_pairCard->setPlaceholderText(QStringLiteral("карта не выбрана"));
    m_choosePair = new QPushButton(QStringLiteral("Выбрать…"));
    m_repeatValue = new QLineEdit;
    m_repeatValue->setObjectName(QStringLiteral("RepeatValue"));
    m_repeatCount = new QSpinBox;
    // The value 0 is shown as "—", meaning no pair count is given.
    m_repeatCount->setRange(0, 1000000);
    m_repeatCount->setSpecialValueText(QStringLiteral("—"));
    rg->addWidget(m_whole, 0, 0, 1, 4);
    rg->addWidget(m_repeatCard, 1, 0, 1, 4);
    rg->addWidget(m_pairCard, 2, 0, 1, 3);
    rg->addWidget(m_choosePair, 2, 3);
    rg->addWidget(m_repeatTyped, 3, 0);
    rg->addWidget(m_repeatValue, 3, 1);
    rg->addWidget(new QLabel(QStringLiteral("пар:")), 3, 2, Qt::AlignRight);
    rg->addWidget(m_repeatCount, 3, 3);
    left->addWidget(rw);
    connect(m_whole, &QCheckBox::toggled, this, [this] { OnRepeatChanged(); });
    connect(repeatGroup, &QButtonGroup::buttonClicked, this, [this] { OnRepeatChanged(); });
    // The value text is parsed only when editing finishes, on Return or when focus leaves, so a
    // half-typed number is never refused.
    connect(m_repeatValue, &QLineEdit::editingFinished, this, [this] { OnRepeatChanged(); });
    connect(m_repeatCount, &QSpinBox::valueChanged, this, [this] { OnRepeatChanged(); });
    connect(m_choosePair, &QPushButton::clicked, this, [this] { OnChoosePairCard(); });

    // How the results are given.
    auto *calc = new QGroupBox(QStringLiteral("Расчёт"), this);
    auto *cg = new QGridLayout(calc);
    m_mode = new QComboBox;
    m_mode->addItems(
        {QStringLiteral("в относительных величинах, %"), QStringLiteral("в единицах карты")});
    m_coverage = new QDoubleSpinBox;
    m_coverage->setRange(1, 10);
    m_coverage->setDecimals(2);
    m_coverage->setSingleStep(0.1);
    // The numbers of the window are written with the card's separator.
    m_coverage->setLocale(m_card.FormatLocale);
    m_reportPage = new QCheckBox(QStringLiteral("Страница неопределённости в отчёте карты"));
    m_reportPage->setToolTip(QStringLiteral("При данных о смещении страница печатается всегда"));
    cg->addWidget(new QLabel(QStringLiteral("Смещения и u(Rw):")), 0, 0);
    cg->addWidget(m_mode, 0, 1);
    cg->addWidget(new QLabel(QStringLiteral("Коэффициент охвата k:")), 1, 0);
    cg->addWidget(m_coverage, 1, 1);
    cg->addWidget(m_reportPage, 2, 0, 1, 2);
    left->addWidget(calc);
    left->addStretch(1);
    // Index 1 selects absolute units and any other index selects relative. These three settings go
    // straight into the card and then through Changed.
    connect(m_mode, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_filling)
            return;
        m_card.Uncertainty.Mode = index == 1 ? TMode::Absolute : TMode::Relative;
        Changed();
    });
    connect(m_coverage, &QDoubleSpinBox::valueChanged, this, [this](double k) {
        if (m_filling)
            return;
        m_card.Uncertainty.Coverage = k;
        Changed();
    });
    connect(m_reportPage, &QCheckBox::toggled, this, [this](bool on) {
        if (m_filling)
            return;
        m_card.Uncertainty.ReportPage = on;
        Changed();
    });

    // The results.
    auto *res = new QGroupBox(QStringLiteral("Результат"), this);
    auto *resLayout = new QVBoxLayout(res);
    m_results = new QLabel;
    m_results->setObjectName(QStringLiteral("Results"));
    // Rich text inside a scroll area, because the budget and control tables can be taller than the
    // pane.
    m_results->setTextFormat(Qt::RichText);
    m_results->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_results->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_results->setWordWrap(true);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(m_results);
    resLayout->addWidget(scroll, 1);
    resLayout->addWidget(new QLabel(QStringLiteral("Доли составляющих в u_c²:")));
    m_bar = new TShareBar;
    resLayout->addWidget(m_bar);
    m_warnings = new QLabel;
    m_warnings->setObjectName(QStringLiteral("Warnings"));
    m_warnings->setWordWrap(true);
    m_warnings->setTextFormat(Qt::RichText);
    m_warnings->setStyleSheet(QStringLiteral("color: #8b2500;"));
    resLayout->addWidget(m_warnings);
    columns->addWidget(res, 4);

    // The entries.
    m_tabs = new QTabWidget(this);
    // Builds one tab with its table above its add and remove buttons. The tab index picks the slot
    // in m_add and m_remove and is captured by the button handlers. itemChanged also fires when
    // code sets a cell's text, which OnCellChanged ignores while m_filling is set.
    const auto page = [&](int tab, QTableWidget *table, const QString &title) {
        auto *w = new QWidget;
        auto *l = new QVBoxLayout(w);
        l->addWidget(table);
        auto *buttons = new QHBoxLayout;
        m_add[tab] = new QPushButton(QStringLiteral("Добавить строку"));
        m_remove[tab] = new QPushButton(QStringLiteral("Удалить выделенные"));
        buttons->addWidget(m_add[tab]);
        buttons->addWidget(m_remove[tab]);
        buttons->addStretch(1);
        l->addLayout(buttons);
        m_tabs->addTab(w, title);
        connect(m_add[tab], &QPushButton::clicked, this, [this, tab] { AddRow(tab); });
        connect(m_remove[tab], &QPushButton::clicked, this, [this, tab] { RemoveRows(tab); });
        connect(table, &QTableWidget::itemChanged, this,
                [this](QTableWidgetItem *item) { OnCellChanged(item); });
    };
    m_refTable = makeTable(
        {QStringLiteral("Учит."), QStringLiteral("Стандартный образец"),
         QStringLiteral("Аттест. значение"), QStringLiteral("U"), QStringLiteral("k"),
         QStringLiteral("Среднее лаб."), QStringLiteral("СКО лаб."), QStringLiteral("n"),
         QStringLiteral("Смещение"), QStringLiteral("u(Cref)")},
        {QString(), QStringLiteral("Название или номер образца"),
         QStringLiteral("Аттестованное значение"),
         QStringLiteral("Расширенная неопределённость аттестованного значения"),
         QStringLiteral("Коэффициент охвата этой неопределённости"),
         QStringLiteral("Среднее результатов лаборатории по образцу"),
         QStringLiteral("СКО результатов лаборатории (для одного образца: член s/√n)"),
         QStringLiteral("Число результатов лаборатории"),
         QStringLiteral("Среднее лаб. − аттестованное значение"), QStringLiteral("U / k")},
        this);
    m_refTable->setObjectName(QStringLiteral("RefTable"));
    m_roundTable = makeTable(
        {QStringLiteral("Учит."), QStringLiteral("Раунд"), QStringLiteral("Результат лаб."),
         QStringLiteral("Приписанное значение"), QStringLiteral("s_R или u"), QStringLiteral("Это"),
         QStringLiteral("Участников"), QStringLiteral("Смещение"), QStringLiteral("u(Cref)")},
        {QString(), QStringLiteral("Название или номер раунда"),
         QStringLiteral("Результат лаборатории в раунде"),
         QStringLiteral("Приписанное (опорное) значение раунда"),
         QStringLiteral("СКО результатов участников s_R или стандартная неопределённость "
                        "приписанного значения"),
         QStringLiteral("Что введено в предыдущей колонке"),
         QStringLiteral("Число участников (для s_R: u = s_R/√число)"),
         QStringLiteral("Результат лаб. − приписанное значение"),
         QStringLiteral("Неопределённость приписанного значения")},
        this);
    m_roundTable->setObjectName(QStringLiteral("RoundTable"));
    m_recoveryTable = makeTable(
        {QStringLiteral("Учит."), QStringLiteral("Проба"), QStringLiteral("Без добавки"),
         QStringLiteral("С добавкой"), QStringLiteral("Добавлено"), QStringLiteral("u добавки, %"),
         QStringLiteral("Извлечение, %"), QStringLiteral("Смещение")},
        {QString(), QStringLiteral("Название пробы"), QStringLiteral("Результат пробы без добавки"),
         QStringLiteral("Результат пробы с добавкой"), QStringLiteral("Величина добавки"),
         QStringLiteral("Относительная стандартная неопределённость добавки (концентрация "
                        "раствора и объём), %"),
         QStringLiteral("(С добавкой − без добавки) / добавлено"),
         QStringLiteral("Извлечение − 100 %")},
        this);
    m_recoveryTable->setObjectName(QStringLiteral("RecoveryTable"));
    // The order of these calls gives the tab positions that RefTab, RoundTab and RecoveryTab
    // assume.
    page(RefTab, m_refTable, QStringLiteral("Стандартные образцы"));
    page(RoundTab, m_roundTable, QStringLiteral("Проверка квалификации"));
    page(RecoveryTab, m_recoveryTable, QStringLiteral("Введено–найдено"));
    top->addWidget(m_tabs, 1);

    // Shows the last refused input in red until the next accepted change, which hides it in
    // Changed.
    m_refused = new QLabel(this);
    m_refused->setStyleSheet(QStringLiteral("color: #b00000;"));
    m_refused->hide();
    top->addWidget(m_refused);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    auto *close = new QPushButton(QStringLiteral("Закрыть"));
    FitButton(close);
    bottom->addWidget(close);
    top->addLayout(bottom);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    // A tool window, not a question: Return finishes a cell and never presses a button.
    for (QPushButton *b : findChildren<QPushButton *>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
}

double TUncertaintyWindow::ReadNumber(const QString &text, bool *ok) const
{
    // Ordinary and no-break spaces are removed so grouped digits parse.
    QString t = text.trimmed();
    t.remove(QLatin1Char(' '));
    t.remove(QChar(0x00A0));
    *ok = true;
    // Empty text counts as valid and clears the value to NoValue.
    if (t.isEmpty())
        return NoValue;
    // First the card's own decimal separator and then any comma become a point, and the result is
    // parsed in the C locale. With a comma separator, "1 234,5" becomes "1234.5", which reads as
    // 1234.5. A comma is taken as the decimal mark even when the card uses a point.
    t.replace(m_card.FormatLocale.decimalPoint(), QStringLiteral("."));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    const double v = QLocale::c().toDouble(t, ok);
    // Infinity and NaN are refused like any other text that does not parse.
    if (!*ok || !std::isfinite(v)) {
        *ok = false;
        return NoValue;
    }
    return v;
}

QString TUncertaintyWindow::NumberText(double value) const
{
    // A value that is not finite shows as an empty cell or field.
    return std::isfinite(value) ? GeneralNumberText(value, m_card.FormatLocale.decimalPoint())
                                : QString();
}

void TUncertaintyWindow::FillControls()
{
    // While m_filling is set, the signals from setChecked and setValue below are ignored by the
    // handlers.
    m_filling = true;
    const TUncertaintyInput &in = m_card.Uncertainty;
    // The count is at least 1 so the spin maximum stays valid for a card without subgroups.
    const int count = std::max(1, std::clamp(m_card.SourceData.SubGroupCount, 0, MaxSubGroups));
    m_subFrom->setMaximum(count);
    m_subTo->setMaximum(count);
    m_periodAll->setChecked(in.Period == TPeriodKind::All);
    m_periodSubGroups->setChecked(in.Period == TPeriodKind::SubGroups);
    m_periodDates->setChecked(in.Period == TPeriodKind::Dates);
    // A stored bound of 0 means not chosen. The period then starts at subgroup 1 and ends at the
    // card's last subgroup.
    m_subFrom->setValue(in.SubGroupFrom > 0 ? in.SubGroupFrom : 1);
    m_subTo->setValue(in.SubGroupTo > 0 ? in.SubGroupTo : count);
    // Dates not chosen yet start at the card's own first and last dates.
    const TCardValues values = CardValuesOf(m_card.SourceData, m_card.PaspData);
    double first = 0;
    double last = 0;
    // The earliest and latest nonzero subgroup dates of the card. Both stay 0 when no subgroup has
    // a date.
    for (const TSubGroupValues &s : values.SubGroups) {
        if (s.Date == 0)
            continue;
        first = first == 0 ? s.Date : std::min(first, s.Date);
        last = std::max(last, s.Date);
    }
    // A stored date is used if it is nonzero, otherwise the card's own date. A conversion that
    // gives an invalid date falls back to today.
    const auto dateOf = [](double days, double fallback) {
        const QDateTime dt = cardtime::ToDateTime(days != 0 ? days : fallback);
        return dt.isValid() ? dt.date() : QDate::currentDate();
    };
    m_dateFrom->setDate(dateOf(in.DateFrom, first));
    m_dateTo->setDate(dateOf(in.DateTo, last));
    m_whole->setChecked(in.WholeProcedure);
    m_repeatCard->setChecked(in.RepeatSource == TRepeatSource::PairCard);
    m_repeatTyped->setChecked(in.RepeatSource == TRepeatSource::Typed);
    if (in.RepeatSource == TRepeatSource::None) {
        // Neither chosen: a button group with exclusive buttons keeps one checked otherwise.
        for (QRadioButton *b : {m_repeatCard, m_repeatTyped}) {
            b->setAutoExclusive(false);
            b->setChecked(false);
            b->setAutoExclusive(true);
        }
    }
    m_pairCard->setText(QDir::toNativeSeparators(in.PairCard));
    // The field shows the name as stored, while the tooltip shows the path it resolves to against
    // the card's file.
    m_pairCard->setToolTip(
        QDir::toNativeSeparators(ResolvePairCard(in.PairCard, m_card.Settings.LastCardFileName)));
    m_repeatValue->setText(NumberText(in.RepeatValue));
    m_repeatCount->setValue(in.RepeatCount);
    m_mode->setCurrentIndex(in.Mode == TMode::Absolute ? 1 : 0);
    m_coverage->setValue(in.Coverage);
    m_reportPage->setChecked(in.ReportPage);
    FillTables();
    m_filling = false;
    // Called after m_filling is cleared; it only sets enabled states and placeholder text, so the
    // order is harmless either way.
    UpdateEnabled();
}

void TUncertaintyWindow::FillTables()
{
    // m_filling is saved and restored rather than cleared. FillControls calls this while already
    // filling and must still be filling afterwards.
    const bool was = m_filling;
    m_filling = true;
    const TUncertaintyInput &in = m_card.Uncertainty;
    // Each call rebuilds all three tables with new items. Computed cells start empty and get their
    // text from ShowComputedColumns.
    m_refTable->setRowCount(int(in.RefMaterials.size()));
    for (int r = 0; r < int(in.RefMaterials.size()); ++r) {
        const TReferenceMaterial &m = in.RefMaterials[std::size_t(r)];
        m_refTable->setItem(r, RefUsed, checkItem(m.Used));
        m_refTable->setItem(r, RefName, textItem(m.Name, false));
        m_refTable->setItem(r, RefCertified, textItem(NumberText(m.Certified)));
        m_refTable->setItem(r, RefExpanded, textItem(NumberText(m.Expanded)));
        m_refTable->setItem(r, RefK, textItem(NumberText(m.K)));
        m_refTable->setItem(r, RefMean, textItem(NumberText(m.LabMean)));
        m_refTable->setItem(r, RefSD, textItem(NumberText(m.LabSD)));
        m_refTable->setItem(r, RefCount,
                            textItem(m.Count > 0 ? QString::number(m.Count) : QString()));
        m_refTable->setItem(r, RefBias, computedItem());
        m_refTable->setItem(r, RefCref, computedItem());
    }
    m_roundTable->setRowCount(int(in.Rounds.size()));
    for (int r = 0; r < int(in.Rounds.size()); ++r) {
        const TProficiencyRound &p = in.Rounds[std::size_t(r)];
        m_roundTable->setItem(r, RoundUsed, checkItem(p.Used));
        m_roundTable->setItem(r, RoundName, textItem(p.Name, false));
        m_roundTable->setItem(r, RoundLab, textItem(NumberText(p.LabResult)));
        m_roundTable->setItem(r, RoundAssigned, textItem(NumberText(p.Assigned)));
        m_roundTable->setItem(r, RoundSpread, textItem(NumberText(p.Spread)));
        auto *kind = new QComboBox;
        kind->addItems({QStringLiteral("s_R участников"), QStringLiteral("u приписанного")});
        kind->setCurrentIndex(p.SpreadIsSD ? 0 : 1);
        // The row is found by searching for this combo box, because removing rows shifts the row a
        // widget sits in. Index 0 means the spread is the participants' s_R.
        connect(kind, &QComboBox::currentIndexChanged, this, [this, kind](int index) {
            if (m_filling)
                return;
            for (int row = 0; row < m_roundTable->rowCount(); ++row)
                if (m_roundTable->cellWidget(row, RoundKind) == kind &&
                    row < int(m_card.Uncertainty.Rounds.size()))
                    m_card.Uncertainty.Rounds[std::size_t(row)].SpreadIsSD = index == 0;
            Changed();
        });
        // The empty item under the widget makes item() return non-null for this cell too.
        m_roundTable->setItem(r, RoundKind, new QTableWidgetItem);
        m_roundTable->setCellWidget(r, RoundKind, kind);
        m_roundTable->setItem(
            r, RoundParticipants,
            textItem(p.Participants > 0 ? QString::number(p.Participants) : QString()));
        m_roundTable->setItem(r, RoundBias, computedItem());
        m_roundTable->setItem(r, RoundCref, computedItem());
    }
    m_recoveryTable->setRowCount(int(in.Recoveries.size()));
    for (int r = 0; r < int(in.Recoveries.size()); ++r) {
        const TRecovery &c = in.Recoveries[std::size_t(r)];
        m_recoveryTable->setItem(r, RecUsed, checkItem(c.Used));
        m_recoveryTable->setItem(r, RecName, textItem(c.Name, false));
        m_recoveryTable->setItem(r, RecUnspiked, textItem(NumberText(c.Unspiked)));
        m_recoveryTable->setItem(r, RecSpiked, textItem(NumberText(c.Spiked)));
        m_recoveryTable->setItem(r, RecAdded, textItem(NumberText(c.Added)));
        m_recoveryTable->setItem(r, RecAddedU, textItem(NumberText(c.AddedUncertainty)));
        m_recoveryTable->setItem(r, RecRecovery, computedItem());
        m_recoveryTable->setItem(r, RecBias, computedItem());
    }
    // Columns are sized to their contents, then widened to at least 170 for the name and 90 for
    // each data column.
    for (QTableWidget *t : {m_refTable, m_roundTable, m_recoveryTable}) {
        t->resizeColumnsToContents();
        t->setColumnWidth(1, std::max(t->columnWidth(1), 170));
        for (int c = 2; c < t->columnCount(); ++c)
            t->setColumnWidth(c, std::max(t->columnWidth(c), 90));
    }
    m_filling = was;
}

void TUncertaintyWindow::UpdateEnabled()
{
    m_subFrom->setEnabled(m_periodSubGroups->isChecked());
    m_subTo->setEnabled(m_periodSubGroups->isChecked());
    m_dateFrom->setEnabled(m_periodDates->isChecked());
    m_dateTo->setEnabled(m_periodDates->isChecked());
    // When the control sample goes through the whole procedure, no repeatability source applies
    // and all its fields are disabled.
    const bool repeat = !m_whole->isChecked();
    m_repeatCard->setEnabled(repeat);
    m_repeatTyped->setEnabled(repeat);
    m_pairCard->setEnabled(repeat && m_repeatCard->isChecked());
    m_choosePair->setEnabled(repeat && m_repeatCard->isChecked());
    m_repeatValue->setEnabled(repeat && m_repeatTyped->isChecked());
    m_repeatCount->setEnabled(repeat && m_repeatTyped->isChecked());
    // The placeholder follows the card's mode, since s_r is typed in the same units as the other
    // entries.
    m_repeatValue->setPlaceholderText(m_card.Uncertainty.Mode == TMode::Relative
                                          ? QStringLiteral("s_r, %")
                                          : QStringLiteral("s_r, ед. карты"));
}

void TUncertaintyWindow::Refresh()
{
    // The controls are refilled only when the card's entries differ from the copy on show, so an
    // unchanged card keeps any cell being edited.
    if (!(m_card.Uncertainty == m_shown)) {
        m_shown = m_card.Uncertainty;
        FillControls();
    } else {
        // The card's subgroup count may have changed with a refill.
        const int count = std::max(1, std::clamp(m_card.SourceData.SubGroupCount, 0, MaxSubGroups));
        const bool was = m_filling;
        m_filling = true;
        m_subFrom->setMaximum(count);
        m_subTo->setMaximum(count);
        m_filling = was;
    }
    // Runs in both branches, because the card's data may have changed even when the entries did
    // not.
    Recompute();
}

void TUncertaintyWindow::Changed()
{
    // Every accepted edit ends here. The copy is updated so the next comparison sees no change,
    // the refusal line is hidden, and the results are recomputed before EntriesChanged is emitted.
    m_shown = m_card.Uncertainty;
    m_refused->hide();
    UpdateEnabled();
    Recompute();
    emit EntriesChanged();
}

void TUncertaintyWindow::Recompute()
{
    // Evaluate works on the whole card. Both display steps read only the stored m_evaluation.
    m_evaluation = Evaluate(m_card);
    ShowComputedColumns();
    ShowResults();
}

void TUncertaintyWindow::ShowComputedColumns()
{
    const bool was = m_filling;
    m_filling = true;
    // In relative mode the bias and u(Cref) headers get ", %".
    const QString unit =
        m_card.Uncertainty.Mode == TMode::Relative ? QStringLiteral(", %") : QString();
    m_refTable->horizontalHeaderItem(RefBias)->setText(QStringLiteral("Смещение") + unit);
    m_refTable->horizontalHeaderItem(RefCref)->setText(QStringLiteral("u(Cref)") + unit);
    m_roundTable->horizontalHeaderItem(RoundBias)->setText(QStringLiteral("Смещение") + unit);
    m_roundTable->horizontalHeaderItem(RoundCref)->setText(QStringLiteral("u(Cref)") + unit);
    m_recoveryTable->horizontalHeaderItem(RecBias)->setText(QStringLiteral("Смещение") + unit);
    const QString sep = m_card.FormatLocale.decimalPoint();
    const auto fmt = [&](double v) {
        return std::isfinite(v) ? GeneralNumberText(v, sep, 4) : QString();
    };
    // Each entry carries its kind and its 1-based row. Row 1 of the reference table becomes index
    // 0.
    for (const TBiasEntry &e : m_evaluation.Result.Entries) {
        const int row = e.Row - 1;
        const QString tip =
            e.Problem.isEmpty() ? QString() : QStringLiteral("Не учтено: ") + e.Problem;
        QTableWidget *t = nullptr;
        int biasCol = 0;
        switch (e.Kind) {
        case TEntryKind::RefMaterial:
            t = m_refTable;
            biasCol = RefBias;
            // item() returns null for a row out of range, so this write is skipped for such rows.
            if (QTableWidgetItem *i = t->item(row, RefCref))
                i->setText(fmt(e.RefU));
            break;
        case TEntryKind::Round:
            t = m_roundTable;
            biasCol = RoundBias;
            if (QTableWidgetItem *i = t->item(row, RoundCref))
                i->setText(fmt(e.RefU));
            break;
        case TEntryKind::Recovery:
            t = m_recoveryTable;
            biasCol = RecBias;
            if (QTableWidgetItem *i = t->item(row, RecRecovery))
                i->setText(fmt(e.Recovery));
            break;
        }
        // The kind switch covers every kind handled here. The range check guards the bias and name
        // cells below.
        if (!t || row < 0 || row >= t->rowCount())
            continue;
        if (QTableWidgetItem *i = t->item(row, biasCol)) {
            // An entry left out of the estimate shows "—" as its bias and gives its reason as the
            // tooltip on both the bias and name cells. An empty tooltip clears any earlier reason.
            i->setText(e.Problem.isEmpty() ? fmt(e.Bias) : QStringLiteral("—"));
            i->setToolTip(tip);
        }
        if (QTableWidgetItem *name = t->item(row, 1))
            name->setToolTip(tip);
    }
    m_filling = was;
}

void TUncertaintyWindow::ShowResults()
{
    const TEvaluation &e = m_evaluation;
    const TResult &r = e.Result;
    // An unsaved card is named "(новая карта)", otherwise by its file name without the folder.
    const QString file = m_card.Settings.LastCardFileName.isEmpty()
                             ? QStringLiteral("(новая карта)")
                             : QFileInfo(m_card.Settings.LastCardFileName).fileName();
    m_cardLabel->setText(
        QStringLiteral("<b>%1</b> — %2; компонент: %3")
            .arg(esc(file), esc(TCardDataModule::DecodeCardType(m_card.SourceData.CardType)),
                 esc(m_card.PaspData.CompName.isEmpty() ? QStringLiteral("не задан")
                                                        : m_card.PaspData.CompName)));
    m_meaning->setText(CardTypeMeaning(m_card.SourceData.CardType));

    QString html;
    const QString sep = m_card.FormatLocale.decimalPoint();
    if (r.HasResult) {
        // U is shown in card units with its percent beside it. A U that is not finite in absolute
        // terms shows as "—".
        const double absU = r.Absolute(r.U);
        html += QStringLiteral("<p style='font-size:large'><b>U = %1 (%2 %), k = %3</b></p>")
                    .arg(std::isfinite(absU) ? esc(m_card.FormatValue(absU)) : QStringLiteral("—"),
                         esc(PercentText(r.Relative(r.U), sep)),
                         esc(GeneralNumberText(r.Coverage, sep, 6)));
    } else {
        html += QStringLiteral("<p><b>u_c не рассчитана.</b></p>");
    }
    html += QStringLiteral("<table cellspacing='0' cellpadding='2'>"
                           "<tr><td><b>Составляющая</b></td><td align='right'><b>Значение</b>"
                           "</td><td align='right'><b>%</b></td><td align='right'><b>Доля u_c², "
                           "%</b></td></tr>");
    for (const TTextRow &row : BudgetRows(e, m_card)) {
        // Rows whose labels begin with "Расширенная" or "Суммарная" are the totals and are set in
        // bold.
        const bool total = row.Label.startsWith(QStringLiteral("Расширенная")) ||
                           row.Label.startsWith(QStringLiteral("Суммарная"));
        const QString open = total ? QStringLiteral("<b>") : QString();
        const QString close = total ? QStringLiteral("</b>") : QString();
        html += QStringLiteral("<tr><td>%1%2%3</td><td align='right'>%1%4%3</td>"
                               "<td align='right'>%1%5%3</td><td align='right'>%6</td></tr>")
                    .arg(open, esc(row.Label), close, esc(row.Value), esc(row.Relative),
                         esc(row.Share));
    }
    html += QStringLiteral("</table><br><table cellspacing='0' cellpadding='2'>"
                           "<tr><td colspan='2'><b>Контрольные значения</b></td></tr>");
    for (const TTextRow &row : ControlRows(e, m_card)) {
        // The percent is added in brackets only when the row has a relative value.
        html += QStringLiteral("<tr><td>%1</td><td>%2</td></tr>")
                    .arg(esc(row.Label),
                         row.Relative.isEmpty()
                             ? esc(row.Value)
                             : QStringLiteral("%1 (%2 %)").arg(esc(row.Value), esc(row.Relative)));
    }
    html += QStringLiteral("</table>");
    m_results->setText(html);
    m_bar->SetComponents(r.Components, m_card.FormatLocale.decimalPoint());

    // The warning list is hidden when empty so it takes no space in the results pane.
    if (r.Warnings.isEmpty()) {
        m_warnings->clear();
        m_warnings->hide();
    } else {
        QString w = QStringLiteral("<ul style='margin-left:-20px'>");
        for (const QString &line : r.Warnings)
            w += QStringLiteral("<li>%1</li>").arg(esc(line));
        w += QStringLiteral("</ul>");
        m_warnings->setText(w);
        m_warnings->show();
    }
}

void TUncertaintyWindow::OnPeriodChanged()
{
    if (m_filling)
        return;
    TUncertaintyInput &in = m_card.Uncertainty;
    // Only the fields of the chosen kind are written. The other kind keeps its stored bounds for
    // when it is chosen again.
    in.Period = m_periodSubGroups->isChecked() ? TPeriodKind::SubGroups
                : m_periodDates->isChecked()   ? TPeriodKind::Dates
                                               : TPeriodKind::All;
    if (in.Period == TPeriodKind::SubGroups) {
        in.SubGroupFrom = m_subFrom->value();
        in.SubGroupTo = m_subTo->value();
    }
    if (in.Period == TPeriodKind::Dates) {
        // Dates are stored at midnight of the chosen day.
        in.DateFrom = cardtime::FromDateTime(QDateTime(m_dateFrom->date(), QTime(0, 0)));
        in.DateTo = cardtime::FromDateTime(QDateTime(m_dateTo->date(), QTime(0, 0)));
    }
    Changed();
}

void TUncertaintyWindow::OnRepeatChanged()
{
    if (m_filling)
        return;
    TUncertaintyInput &in = m_card.Uncertainty;
    // All repeatability controls are read together on any of their signals, so the card always
    // matches the whole group.
    in.WholeProcedure = m_whole->isChecked();
    in.RepeatSource = m_repeatCard->isChecked()    ? TRepeatSource::PairCard
                      : m_repeatTyped->isChecked() ? TRepeatSource::Typed
                                                   : TRepeatSource::None;
    bool ok = false;
    const double value = ReadNumber(m_repeatValue->text(), &ok);
    // A negative value is refused and so is text that does not parse. The message is shown and the
    // field goes back to the stored value, but the other controls are still taken. Text that
    // parses to a value that is not finite is not refused here.
    if (!ok || (std::isfinite(value) && value < 0)) {
        m_refused->setText(QStringLiteral("«%1» не является неотрицательным числом: повторяемость "
                                          "не изменена.")
                               .arg(m_repeatValue->text().trimmed()));
        m_refused->show();
        const bool was = m_filling;
        m_filling = true;
        m_repeatValue->setText(NumberText(in.RepeatValue));
        m_filling = was;
    } else {
        in.RepeatValue = value;
    }
    in.RepeatCount = m_repeatCount->value();
    // editingFinished also fires when focus merely leaves the field. With nothing changed, only
    // the enabled states are updated.
    if (in == m_shown) {
        UpdateEnabled();
        return; // nothing of the card changed (the focus only left the field)
    }
    // Changed hides the refusal line, so its visibility is saved and restored to keep a message
    // raised just above.
    const bool refused = m_refused->isVisible();
    Changed();
    m_refused->setVisible(refused);
}

void TUncertaintyWindow::OnChoosePairCard()
{
    const QString current =
        ResolvePairCard(m_card.Uncertainty.PairCard, m_card.Settings.LastCardFileName);
    // The file dialog opens in the folder of the current pair card, or else in that of this card,
    // or else in the home folder.
    const QString start = !current.isEmpty() ? QFileInfo(current).absolutePath()
                          : !m_card.Settings.LastCardFileName.isEmpty()
                              ? QFileInfo(m_card.Settings.LastCardFileName).absolutePath()
                              : QDir::homePath();
    // When the ChoosePairCard hook is set, it replaces the file dialog.
    const QString chosen =
        ChoosePairCard
            ? ChoosePairCard(this, start)
            : QFileDialog::getOpenFileName(this, QStringLiteral("Карта параллельных определений"),
                                           start, QStringLiteral("Файлы карт Шухарта (*.crd2)"));
    // Cancelling returns an empty name and leaves everything unchanged.
    if (chosen.isEmpty())
        return;
    m_card.Uncertainty.PairCard = StoredPairCardName(chosen);
    // Choosing a card also selects it as the repeatability source and clears the whole-procedure
    // option, because s_r is used only when that option is off.
    m_card.Uncertainty.RepeatSource = TRepeatSource::PairCard;
    m_card.Uncertainty.WholeProcedure = false;
    const bool was = m_filling;
    // The controls are set with m_filling raised, so the toggled signal does not run
    // OnRepeatChanged on partly updated controls.
    m_filling = true;
    m_pairCard->setText(QDir::toNativeSeparators(m_card.Uncertainty.PairCard));
    m_pairCard->setToolTip(QDir::toNativeSeparators(chosen));
    m_repeatCard->setChecked(true);
    m_whole->setChecked(false);
    m_filling = was;
    Changed();
}

void TUncertaintyWindow::AddRow(int tab)
{
    TUncertaintyInput &in = m_card.Uncertainty;
    switch (tab) {
    case RefTab:
        // A new entry has the type's default values. An unknown tab returns before anything
        // changes.
        in.RefMaterials.push_back({});
        break;
    case RoundTab:
        in.Rounds.push_back({});
        break;
    case RecoveryTab:
        in.Recoveries.push_back({});
        break;
    default:
        return;
    }
    FillTables();
    Changed();
    QTableWidget *t = tab == RefTab ? m_refTable : tab == RoundTab ? m_roundTable : m_recoveryTable;
    // The name cell of the new last row is opened for typing at once.
    t->setCurrentCell(t->rowCount() - 1, 1);
    t->editItem(t->item(t->rowCount() - 1, 1));
}

void TUncertaintyWindow::RemoveRows(int tab)
{
    QTableWidget *t = tab == RefTab ? m_refTable : tab == RoundTab ? m_roundTable : m_recoveryTable;
    QList<int> rows;
    // A cell selection gives one index per cell, so each row is kept only once.
    for (const QModelIndex &index : t->selectionModel()->selectedIndexes())
        if (!rows.contains(index.row()))
            rows << index.row();
    // With nothing selected, the current row is removed.
    if (rows.isEmpty() && t->currentRow() >= 0)
        rows << t->currentRow();
    if (rows.isEmpty())
        return;
    // Rows are erased from the highest down so the remaining indices stay valid. For rows 1 and 3,
    // row 3 goes first; erasing row 1 first would move old row 3 to index 2.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    TUncertaintyInput &in = m_card.Uncertainty;
    for (int r : rows) {
        const auto at = std::size_t(r);
        // The size checks skip table rows that have no entry in the card's list.
        if (tab == RefTab && at < in.RefMaterials.size())
            in.RefMaterials.erase(in.RefMaterials.begin() + r);
        else if (tab == RoundTab && at < in.Rounds.size())
            in.Rounds.erase(in.Rounds.begin() + r);
        else if (tab == RecoveryTab && at < in.Recoveries.size())
            in.Recoveries.erase(in.Recoveries.begin() + r);
    }
    FillTables();
    Changed();
}

void TUncertaintyWindow::OnCellChanged(QTableWidgetItem *item)
{
    // This also fires for every setText and setItem made by code, which must be ignored.
    if (m_filling || !item)
        return;
    QTableWidget *t = item->tableWidget();
    const int row = item->row();
    const int col = item->column();
    TUncertaintyInput &in = m_card.Uncertainty;
    const QString text = item->text();
    bool ok = true;
    // shown ends up as the stored value's text, which the cell is rewritten to below.
    QString shown = text; // the cell's text as the card keeps the value
    // A number that fails to parse sets ok to false and leaves the field unchanged.
    const auto number = [&](double *field) {
        const double v = ReadNumber(text, &ok);
        if (ok) {
            *field = v;
            shown = NumberText(v);
        }
    };
    // An empty count means none and stores 0. A negative or non-integer count is refused, so "-2"
    // is refused while "007" is stored as 7 and shown as "7".
    const auto count = [&](int *field) {
        const QString s = text.trimmed();
        if (s.isEmpty()) {
            *field = 0;
            return;
        }
        const int v = s.toInt(&ok);
        ok = ok && v >= 0;
        if (ok) {
            *field = v;
            shown = v > 0 ? QString::number(v) : QString();
        }
    };
    // The check state is read for every cell but used only for the Used column.
    const bool checked = item->checkState() == Qt::Checked;
    if (t == m_refTable && row < int(in.RefMaterials.size())) {
        TReferenceMaterial &m = in.RefMaterials[std::size_t(row)];
        switch (col) {
        case RefUsed:
            m.Used = checked;
            break;
        case RefName:
            m.Name = text.simplified();
            break;
        case RefCertified:
            number(&m.Certified);
            break;
        case RefExpanded:
            number(&m.Expanded);
            break;
        case RefK:
            number(&m.K);
            break;
        case RefMean:
            number(&m.LabMean);
            break;
        case RefSD:
            number(&m.LabSD);
            break;
        case RefCount:
            count(&m.Count);
            break;
        default:
            // Computed columns and the kind column are not stored from here; the kind column has
            // its own combo box handler.
            return;
        }
    } else if (t == m_roundTable && row < int(in.Rounds.size())) {
        TProficiencyRound &p = in.Rounds[std::size_t(row)];
        switch (col) {
        case RoundUsed:
            p.Used = checked;
            break;
        case RoundName:
            p.Name = text.simplified();
            break;
        case RoundLab:
            number(&p.LabResult);
            break;
        case RoundAssigned:
            number(&p.Assigned);
            break;
        case RoundSpread:
            number(&p.Spread);
            break;
        case RoundParticipants:
            count(&p.Participants);
            break;
        default:
            return;
        }
    } else if (t == m_recoveryTable && row < int(in.Recoveries.size())) {
        TRecovery &c = in.Recoveries[std::size_t(row)];
        switch (col) {
        case RecUsed:
            c.Used = checked;
            break;
        case RecName:
            c.Name = text.simplified();
            break;
        case RecUnspiked:
            number(&c.Unspiked);
            break;
        case RecSpiked:
            number(&c.Spiked);
            break;
        case RecAdded:
            number(&c.Added);
            break;
        case RecAddedU:
            number(&c.AddedUncertainty);
            break;
        default:
            return;
        }
    } else {
        return;
    }
    // Refilling the tables from the card puts the refused cell back to the kept value. Because the
    // refill empties the computed cells, they are filled again.
    if (!ok) {
        // The cell shows the value the card keeps.
        m_refused->setText(QStringLiteral("«%1» не является числом: значение ячейки не изменено.")
                               .arg(text.trimmed()));
        FillTables();
        ShowComputedColumns();
        m_refused->show();
        return;
    }
    // The cell is rewritten in the form the card keeps: a name with its spacing collapsed, or a
    // number in the card's format. The check column has no text to rewrite. m_filling stops the
    // rewrite from re-entering this handler.
    if (col != 0 && item->text() != shown) {
        const bool was = m_filling;
        m_filling = true;
        item->setText(col == 1 ? text.simplified() : shown);
        m_filling = was;
    }
    // Retyping the same value changes nothing in the card, so Changed is not called and
    // EntriesChanged is not emitted.
    if (in == m_shown)
        return;
    Changed();
}

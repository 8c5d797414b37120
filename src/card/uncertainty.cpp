// The top-down uncertainty of the card: statistics of the control values, the bias estimates
// and their combination (uncertainty.h).

#include "card/uncertainty.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace uncertainty {

namespace {

bool finite(double v)
{
    return std::isfinite(v);
}

// Below these the handbooks ask for more data: an initial estimate of u(Rw) wants 10–15
// control values over several months (better a year); the bias from proficiency tests wants
// six rounds or more; a reference material is measured in five series or more.
constexpr int kFewControlValues = 15;
constexpr double kShortPeriodDays = 90;
constexpr int kFewRounds = 6;
constexpr int kFewReferenceSeries = 5;

QString countText(int n, const QString &one, const QString &few, const QString &many)
{
    const int mod100 = n % 100;
    const int mod10 = n % 10;
    if (mod100 >= 11 && mod100 <= 14)
        return QString::number(n) + QLatin1Char(' ') + many;
    if (mod10 == 1)
        return QString::number(n) + QLatin1Char(' ') + one;
    if (mod10 >= 2 && mod10 <= 4)
        return QString::number(n) + QLatin1Char(' ') + few;
    return QString::number(n) + QLatin1Char(' ') + many;
}

QString entryName(const TBiasEntry &e)
{
    if (!e.Name.trimmed().isEmpty())
        return QStringLiteral("«%1»").arg(e.Name.trimmed());
    return QStringLiteral("в строке %1").arg(e.Row);
}

QString kindTitle(TEntryKind kind)
{
    switch (kind) {
    case TEntryKind::RefMaterial:
        return QStringLiteral("Стандартный образец");
    case TEntryKind::Round:
        return QStringLiteral("Раунд проверки квалификации");
    case TEntryKind::Recovery:
        return QStringLiteral("Опыт «введено–найдено»");
    }
    return {};
}

} // namespace

bool TReferenceMaterial::operator==(const TReferenceMaterial &o) const
{
    return Name == o.Name && SameValue(Certified, o.Certified) && SameValue(Expanded, o.Expanded) &&
           SameValue(K, o.K) && SameValue(LabMean, o.LabMean) && SameValue(LabSD, o.LabSD) &&
           Count == o.Count && Used == o.Used;
}

bool TProficiencyRound::operator==(const TProficiencyRound &o) const
{
    return Name == o.Name && SameValue(LabResult, o.LabResult) && SameValue(Assigned, o.Assigned) &&
           SameValue(Spread, o.Spread) && SpreadIsSD == o.SpreadIsSD &&
           Participants == o.Participants && Used == o.Used;
}

bool TRecovery::operator==(const TRecovery &o) const
{
    return Name == o.Name && SameValue(Unspiked, o.Unspiked) && SameValue(Spiked, o.Spiked) &&
           SameValue(Added, o.Added) && SameValue(AddedUncertainty, o.AddedUncertainty) &&
           Used == o.Used;
}

bool TUncertaintyInput::HasEntries() const
{
    return !RefMaterials.empty() || !Rounds.empty() || !Recoveries.empty();
}

bool TUncertaintyInput::IsDefault() const
{
    return *this == TUncertaintyInput{};
}

bool TUncertaintyInput::operator==(const TUncertaintyInput &o) const
{
    return Mode == o.Mode && SameValue(Coverage, o.Coverage) && Period == o.Period &&
           SameValue(DateFrom, o.DateFrom) && SameValue(DateTo, o.DateTo) &&
           SubGroupFrom == o.SubGroupFrom && SubGroupTo == o.SubGroupTo &&
           WholeProcedure == o.WholeProcedure && RepeatSource == o.RepeatSource &&
           PairCard == o.PairCard && SameValue(RepeatValue, o.RepeatValue) &&
           RepeatCount == o.RepeatCount && ReportPage == o.ReportPage &&
           RefMaterials == o.RefMaterials && Rounds == o.Rounds && Recoveries == o.Recoveries;
}

bool CardHoldsLevel(TCardType type)
{
    switch (type) {
    case TCardType::cardttypeX:
    case TCardType::cardttypeXGas:
    case TCardType::cardttypeXInd:
        return true;
    default:
        return false;
    }
}

bool InPeriod(const TSubGroupValues &sub, const TUncertaintyInput &input)
{
    switch (input.Period) {
    case TPeriodKind::All:
        return true;
    case TPeriodKind::SubGroups: {
        const int from = input.SubGroupFrom > 0 ? input.SubGroupFrom : 1;
        const int to = input.SubGroupTo > 0 ? input.SubGroupTo : MaxSubGroups;
        return std::min(from, to) <= sub.Number && sub.Number <= std::max(from, to);
    }
    case TPeriodKind::Dates: {
        if (!finite(sub.Date) || sub.Date == 0)
            return false;
        // Whole days: a date period "from the 1st to the 3rd" takes every run of the 3rd.
        const double day = std::floor(sub.Date);
        double from = finite(input.DateFrom) && input.DateFrom != 0
                          ? std::floor(input.DateFrom)
                          : -std::numeric_limits<double>::infinity();
        double to = finite(input.DateTo) && input.DateTo != 0
                        ? std::floor(input.DateTo)
                        : std::numeric_limits<double>::infinity();
        if (from > to)
            std::swap(from, to);
        return from <= day && day <= to;
    }
    }
    return true;
}

namespace {

bool complete(const TSubGroupValues &sub)
{
    return !sub.Values.empty() && std::none_of(sub.Values.begin(), sub.Values.end(), IsNoValue);
}

double meanOf(const std::vector<double> &values)
{
    double sum = 0;
    for (double v : values)
        sum += v;
    return sum / static_cast<double>(values.size());
}

void noteDates(double date, double *first, double *last)
{
    if (!finite(date) || date == 0)
        return;
    if (*first == 0 || date < *first)
        *first = date;
    if (*last == 0 || date > *last)
        *last = date;
}

} // namespace

std::optional<TRepeatStats> RepeatabilityStats(const TCardValues &card,
                                               const TUncertaintyInput *period)
{
    TRepeatStats r;
    double ss = 0;
    double ssRel = 0;
    int dfRel = 0;
    for (const TSubGroupValues &sub : card.SubGroups) {
        if (sub.Exclude || !complete(sub) || sub.Values.size() < 2)
            continue;
        if (period && !InPeriod(sub, *period))
            continue;
        const double m = meanOf(sub.Values);
        const int n = static_cast<int>(sub.Values.size());
        double s = 0;
        for (double v : sub.Values)
            s += (v - m) * (v - m);
        ss += s;
        r.Df += n - 1;
        r.Values += n;
        ++r.SubGroups;
        noteDates(sub.Date, &r.FirstDate, &r.LastDate);
        if (m > 0) {
            ssRel += s / (m * m);
            dfRel += n - 1;
            ++r.RelSubGroups;
        }
    }
    if (r.Df < 1)
        return std::nullopt;
    r.SD = std::sqrt(ss / r.Df);
    if (dfRel > 0)
        r.RelSD = std::sqrt(ssRel / dfRel) * 100;
    return r;
}

TRwStats ControlStats(const TCardValues &card, const TUncertaintyInput &input)
{
    TRwStats s;
    s.Level = CardHoldsLevel(card.Type);
    std::vector<const TSubGroupValues *> used;
    for (const TSubGroupValues &sub : card.SubGroups) {
        if (!InPeriod(sub, input)) {
            ++s.OutOfPeriod;
            if (input.Period == TPeriodKind::Dates && (sub.Date == 0 || !finite(sub.Date)))
                ++s.Undated;
            continue;
        }
        if (sub.Exclude) {
            ++s.Excluded;
            s.ExcludedNumbers << sub.Number;
            continue;
        }
        if (!complete(sub)) {
            ++s.Incomplete;
            continue;
        }
        used.push_back(&sub);
        s.Used << sub.Number;
        noteDates(sub.Date, &s.FirstDate, &s.LastDate);
    }
    s.SubGroups = static_cast<int>(used.size());
    for (const TSubGroupValues *sub : used)
        s.Values += static_cast<int>(sub->Values.size());
    s.PerSubGroup = used.empty() ? 0 : static_cast<int>(used.front()->Values.size());
    s.Repeat = RepeatabilityStats(card, &input);
    if (!s.Level || s.Values < 1)
        return s;

    // Two passes: the mean first, then the squares about it.
    double sum = 0;
    for (const TSubGroupValues *sub : used)
        for (double v : sub->Values)
            sum += v;
    s.Mean = sum / s.Values;
    double ss = 0;
    for (const TSubGroupValues *sub : used)
        for (double v : sub->Values)
            ss += (v - s.Mean) * (v - s.Mean);
    if (s.Values >= 2) {
        s.SD = std::sqrt(ss / (s.Values - 1));
        if (s.Mean > 0)
            s.RelSD = s.SD / s.Mean * 100;
    }

    const int k = s.SubGroups;
    if (k >= 2) {
        std::vector<double> means;
        for (const TSubGroupValues *sub : used)
            means.push_back(meanOf(sub->Values));
        const double mm = meanOf(means);
        double sm = 0;
        for (double m : means)
            sm += (m - mm) * (m - mm);
        s.SDOfMeans = std::sqrt(sm / (k - 1));
    }

    // One-way analysis of variance: runs (subgroups) as the groups.
    if (k >= 2 && s.PerSubGroup >= 2) {
        double ssb = 0;
        double ssw = 0;
        double sumSquaresOfSizes = 0;
        for (const TSubGroupValues *sub : used) {
            const double m = meanOf(sub->Values);
            const double n = static_cast<double>(sub->Values.size());
            ssb += n * (m - s.Mean) * (m - s.Mean);
            for (double v : sub->Values)
                ssw += (v - m) * (v - m);
            sumSquaresOfSizes += n * n;
        }
        s.Anova = true;
        s.SSBetween = ssb;
        s.SSWithin = ssw;
        s.DfBetween = k - 1;
        s.DfWithin = s.Values - k;
        if (s.DfWithin > 0) {
            s.MSBetween = ssb / s.DfBetween;
            s.MSWithin = ssw / s.DfWithin;
            // The effective subgroup size (the subgroup size itself when all are equal).
            const double n0 = (s.Values - sumSquaresOfSizes / s.Values) / (k - 1);
            s.VarBetween = std::max(0.0, (s.MSBetween - s.MSWithin) / n0);
            s.WithinSD = std::sqrt(s.MSWithin);
            s.BetweenSD = std::sqrt(s.VarBetween);
        } else {
            s.Anova = false;
        }
    }
    return s;
}

double TResult::Absolute(double modeValue) const
{
    if (!finite(modeValue))
        return NoValue;
    if (Mode == TMode::Absolute)
        return modeValue;
    return finite(Level) && Level > 0 ? modeValue * Level / 100 : NoValue;
}

double TResult::Relative(double modeValue) const
{
    if (!finite(modeValue))
        return NoValue;
    if (Mode == TMode::Relative)
        return modeValue;
    return finite(Level) && Level > 0 ? modeValue / Level * 100 : NoValue;
}

namespace {

// The bias estimate of each entry in the units of the mode.
void evaluateReference(const TReferenceMaterial &m, bool rel, TBiasEntry &e)
{
    if (!finite(m.Certified) || !finite(m.LabMean)) {
        e.Problem = QStringLiteral("нет аттестованного значения или среднего лаборатории");
        return;
    }
    if (rel && m.Certified <= 0) {
        e.Problem = QStringLiteral("аттестованное значение должно быть больше нуля");
        return;
    }
    if (!finite(m.Expanded) || m.Expanded < 0 || !finite(m.K) || m.K <= 0) {
        e.Problem = QStringLiteral("нет неопределённости аттестованного значения (U и k)");
        return;
    }
    const double uCert = m.Expanded / m.K;
    e.Bias = rel ? (m.LabMean - m.Certified) / m.Certified * 100 : m.LabMean - m.Certified;
    e.RefU = rel ? uCert / m.Certified * 100 : uCert;
    if (finite(m.LabSD) && m.LabSD >= 0 && m.Count >= 1) {
        const double sd = rel ? (m.LabMean > 0 ? m.LabSD / m.LabMean * 100 : NoValue) : m.LabSD;
        e.MeanSD = sd / std::sqrt(static_cast<double>(m.Count));
    }
    e.Used = true;
}

void evaluateRound(const TProficiencyRound &p, bool rel, TBiasEntry &e)
{
    if (!finite(p.LabResult) || !finite(p.Assigned)) {
        e.Problem = QStringLiteral("нет результата лаборатории или приписанного значения");
        return;
    }
    if (rel && p.Assigned <= 0) {
        e.Problem = QStringLiteral("приписанное значение должно быть больше нуля");
        return;
    }
    if (!finite(p.Spread) || p.Spread < 0) {
        e.Problem = QStringLiteral("нет СКО участников или неопределённости приписанного значения");
        return;
    }
    if (p.SpreadIsSD && p.Participants < 1) {
        e.Problem = QStringLiteral("не задано число участников");
        return;
    }
    const double uAssigned =
        p.SpreadIsSD ? p.Spread / std::sqrt(static_cast<double>(p.Participants)) : p.Spread;
    e.Bias = rel ? (p.LabResult - p.Assigned) / p.Assigned * 100 : p.LabResult - p.Assigned;
    e.RefU = rel ? uAssigned / p.Assigned * 100 : uAssigned;
    e.Used = true;
}

void evaluateRecovery(const TRecovery &r, bool rel, TBiasEntry &e)
{
    if (!finite(r.Unspiked) || !finite(r.Spiked) || !finite(r.Added)) {
        e.Problem = QStringLiteral("нет результатов без добавки и с добавкой или величины добавки");
        return;
    }
    if (r.Added <= 0) {
        e.Problem = QStringLiteral("добавка должна быть больше нуля");
        return;
    }
    if (!finite(r.AddedUncertainty) || r.AddedUncertainty < 0) {
        e.Problem = QStringLiteral("нет неопределённости добавки");
        return;
    }
    const double found = r.Spiked - r.Unspiked;
    e.Recovery = found / r.Added * 100;
    e.Bias = rel ? e.Recovery - 100 : found - r.Added;
    e.RefU = rel ? r.AddedUncertainty : r.AddedUncertainty / 100 * r.Added;
    e.Used = true;
}

} // namespace

TResult Combine(const TRwStats &rw, const std::optional<TRepeatStats> &repeat,
                const TUncertaintyInput &input)
{
    TResult r;
    r.Mode = input.Mode;
    const bool rel = input.Mode == TMode::Relative;
    r.Coverage = finite(input.Coverage) && input.Coverage > 0 ? input.Coverage : 2;
    if (rw.Level && finite(rw.Mean))
        r.Level = rw.Mean;

    // u(Rw) from the control values.
    if (!rw.Level) {
        r.Warnings << QStringLiteral(
            "Карта этого типа показывает разброс внутри подгрупп, а не уровень контрольного "
            "образца: u(Rw) по ней не вычисляется. Возьмите u(Rw) по карте средних или "
            "индивидуальных значений того же компонента.");
    } else if (rw.Values < 2 || !finite(rw.SD)) {
        r.Warnings << QStringLiteral("Слишком мало контрольных значений для u(Rw): %1, нужно не "
                                     "меньше двух.")
                          .arg(rw.Values);
    } else if (rel && !finite(rw.RelSD)) {
        r.Warnings << QStringLiteral("Среднее контрольных значений не больше нуля: относительная "
                                     "u(Rw) не определена. Выберите расчёт в абсолютных единицах.");
    } else {
        r.HasRw = true;
        r.URwControl = rel ? rw.RelSD : rw.SD;
    }
    if (rw.Level && rw.Values >= 2 && rw.Values < kFewControlValues)
        r.Warnings << QStringLiteral("Контрольных значений всего %1: это лишь начальная оценка "
                                     "u(Rw); для надёжной нужно не меньше %2, лучше — за год "
                                     "работы.")
                          .arg(rw.Values)
                          .arg(kFewControlValues);
    if (rw.Level && rw.Values >= 2) {
        if (rw.FirstDate == 0) {
            r.Warnings << QStringLiteral("У контрольных значений нет дат: продолжительность "
                                         "периода не известна, а u(Rw) должна охватывать "
                                         "несколько месяцев работы.");
        } else if (rw.LastDate - rw.FirstDate < kShortPeriodDays) {
            r.Warnings << QStringLiteral("Период %1 короче трёх месяцев: u(Rw) может не "
                                         "охватить смену реактивов, градуировок и операторов; "
                                         "лучше период около года.")
                              .arg(countText(int(std::floor(rw.LastDate - rw.FirstDate)) + 1,
                                             QStringLiteral("день"), QStringLiteral("дня"),
                                             QStringLiteral("дней")));
        }
    }
    if (rw.Undated > 0)
        r.Warnings << QStringLiteral("%1 без даты не вошли в период по датам.")
                          .arg(countText(rw.Undated, QStringLiteral("подгруппа"),
                                         QStringLiteral("подгруппы"), QStringLiteral("подгрупп")));

    // The repeatability of duplicates when the control sample does not cover everything.
    if (!input.WholeProcedure) {
        double ur = NoValue;
        switch (input.RepeatSource) {
        case TRepeatSource::PairCard:
            if (repeat)
                ur = rel ? repeat->RelSD : repeat->SD;
            if (!finite(ur))
                r.Warnings << QStringLiteral("Повторяемость по карте параллельных определений не "
                                             "получена: u(Rw) без неё занижена.");
            break;
        case TRepeatSource::Typed:
            if (finite(input.RepeatValue) && input.RepeatValue >= 0)
                ur = input.RepeatValue;
            else
                r.Warnings << QStringLiteral("Повторяемость по дубликатам не введена.");
            break;
        case TRepeatSource::None:
            r.Warnings << QStringLiteral("Контрольный образец охватывает не всю процедуру, а "
                                         "повторяемость по дубликатам рабочих проб не задана: "
                                         "u(Rw) занижена.");
            break;
        }
        if (finite(ur)) {
            r.URepeat = ur;
            r.RepeatAdded = true;
        }
    }
    if (r.HasRw)
        r.URw = r.RepeatAdded ? std::hypot(r.URwControl, r.URepeat) : r.URwControl;

    // The bias estimates.
    // Each entry switched on gives its estimate, or says why it cannot.
    const auto add = [&](TEntryKind kind, std::size_t index, const QString &name) -> TBiasEntry & {
        TBiasEntry e;
        e.Kind = kind;
        e.Row = static_cast<int>(index) + 1;
        e.Name = name;
        r.Entries.push_back(e);
        return r.Entries.back();
    };
    for (std::size_t i = 0; i < input.RefMaterials.size(); ++i) {
        const TReferenceMaterial &m = input.RefMaterials[i];
        TBiasEntry &e = add(TEntryKind::RefMaterial, i, m.Name);
        if (m.Used)
            evaluateReference(m, rel, e);
    }
    for (std::size_t i = 0; i < input.Rounds.size(); ++i) {
        const TProficiencyRound &p = input.Rounds[i];
        TBiasEntry &e = add(TEntryKind::Round, i, p.Name);
        if (p.Used)
            evaluateRound(p, rel, e);
    }
    for (std::size_t i = 0; i < input.Recoveries.size(); ++i) {
        const TRecovery &c = input.Recoveries[i];
        TBiasEntry &e = add(TEntryKind::Recovery, i, c.Name);
        if (c.Used)
            evaluateRecovery(c, rel, e);
    }
    std::vector<const TBiasEntry *> used;
    for (const TBiasEntry &e : r.Entries) {
        if (e.Used) {
            used.push_back(&e);
            switch (e.Kind) {
            case TEntryKind::RefMaterial:
                ++r.RefMaterialCount;
                break;
            case TEntryKind::Round:
                ++r.RoundCount;
                break;
            case TEntryKind::Recovery:
                ++r.RecoveryCount;
                break;
            }
        } else if (!e.Problem.isEmpty()) {
            r.Warnings << QStringLiteral("%1 %2 не учтён: %3.")
                              .arg(kindTitle(e.Kind), entryName(e), e.Problem);
        }
    }
    r.BiasCount = static_cast<int>(used.size());
    if (used.empty()) {
        r.Warnings << QStringLiteral("Нет данных о смещении (стандартные образцы, проверка "
                                     "квалификации, «введено–найдено»): u(bias) не учтена, и "
                                     "неопределённость занижена.");
    } else if (used.size() == 1 && used.front()->Kind == TEntryKind::RefMaterial) {
        // One reference material: its bias, the standard error of the laboratory's mean and
        // the uncertainty of the certified value.
        const TBiasEntry &e = *used.front();
        const TReferenceMaterial &m = input.RefMaterials[std::size_t(e.Row - 1)];
        r.BiasKind = TBiasKind::SingleReference;
        r.BiasTerm = std::fabs(e.Bias);
        r.URef = e.RefU;
        r.MeanSDTerm = finite(e.MeanSD) ? e.MeanSD : 0;
        if (!finite(e.MeanSD))
            r.Warnings << QStringLiteral("У стандартного образца %1 не заданы СКО и число "
                                         "результатов: s/√n не учтено.")
                              .arg(entryName(e));
        else if (m.Count < kFewReferenceSeries)
            r.Warnings << QStringLiteral("Стандартный образец %1 измерен %2: нужно не меньше "
                                         "пяти серий.")
                              .arg(entryName(e),
                                   countText(m.Count, QStringLiteral("раз"), QStringLiteral("раза"),
                                             QStringLiteral("раз")));
        r.UBias =
            std::sqrt(r.BiasTerm * r.BiasTerm + r.MeanSDTerm * r.MeanSDTerm + r.URef * r.URef);
        if (r.BiasTerm > 2 * std::hypot(r.MeanSDTerm, r.URef))
            r.Warnings << QStringLiteral("Смещение по стандартному образцу значимо (больше "
                                         "удвоенной неопределённости его оценки): стоит найти "
                                         "причину или вносить поправку.");
    } else {
        // Several estimates: the root mean square of the biases and the mean uncertainty of the
        // reference values.
        double sumSquares = 0;
        double sumRef = 0;
        for (const TBiasEntry *e : used) {
            sumSquares += e->Bias * e->Bias;
            sumRef += e->RefU;
        }
        const double n = static_cast<double>(used.size());
        r.BiasKind = TBiasKind::Rms;
        r.BiasTerm = std::sqrt(sumSquares / n);
        r.URef = sumRef / n;
        r.UBias = std::hypot(r.BiasTerm, r.URef);
    }
    if (r.RoundCount > 0 && r.RoundCount < kFewRounds)
        r.Warnings << QStringLiteral("Раундов проверки квалификации %1: для оценки смещения по "
                                     "ним нужно не меньше шести.")
                          .arg(r.RoundCount);

    // u_c and U.
    if (r.HasRw) {
        r.HasResult = true;
        r.Uc = r.BiasKind == TBiasKind::None ? r.URw : std::hypot(r.URw, r.UBias);
        r.U = r.Coverage * r.Uc;
        const double uc2 = r.Uc * r.Uc;
        const auto part = [&](const QString &key, const QString &label, double u) {
            TComponent c;
            c.Key = key;
            c.Label = label;
            c.U = u;
            c.Share = uc2 > 0 ? u * u / uc2 * 100 : NoValue;
            r.Components.push_back(c);
        };
        part(QStringLiteral("rw"), QStringLiteral("u(Rw) контрольного образца"), r.URwControl);
        if (r.RepeatAdded)
            part(QStringLiteral("r"), QStringLiteral("повторяемость дубликатов"), r.URepeat);
        if (r.BiasKind == TBiasKind::SingleReference) {
            part(QStringLiteral("bias"), QStringLiteral("смещение"), r.BiasTerm);
            part(QStringLiteral("meansd"), QStringLiteral("s/√n по образцу"), r.MeanSDTerm);
            part(QStringLiteral("cref"), QStringLiteral("u(Cref)"), r.URef);
        } else if (r.BiasKind == TBiasKind::Rms) {
            part(QStringLiteral("bias"), QStringLiteral("RMS смещений"), r.BiasTerm);
            part(QStringLiteral("cref"), QStringLiteral("u(Cref)"), r.URef);
        }
    }
    return r;
}

QString SubGroupListText(const QList<int> &numbers)
{
    QList<int> sorted = numbers;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    QStringList parts;
    for (qsizetype i = 0; i < sorted.size();) {
        qsizetype j = i;
        while (j + 1 < sorted.size() && sorted.at(j + 1) == sorted.at(j) + 1)
            ++j;
        if (j == i)
            parts << QString::number(sorted.at(i));
        else if (j == i + 1)
            parts << QString::number(sorted.at(i)) << QString::number(sorted.at(j));
        else
            parts << QStringLiteral("%1–%2").arg(sorted.at(i)).arg(sorted.at(j));
        i = j + 1;
    }
    return parts.join(QStringLiteral(", "));
}

QString ModeUnitText(TMode mode)
{
    return mode == TMode::Relative ? QStringLiteral("%") : QStringLiteral("ед.");
}

} // namespace uncertainty

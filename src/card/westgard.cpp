// The Westgard multirules on standardized control values.

#include "card/westgard.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <tuple>

namespace westgard {

namespace {

struct TRuleInfo
{
    TRule Rule;
    const char16_t *Code;
    const char16_t *Description;
};

// Every text of the rules, in rule order.
constexpr std::array<TRuleInfo, RuleCount> kRules{{
    {TRule::W1_2s, u"1-2s", u"Значение за границей ±2s (предупреждение, начало проверки)"},
    {TRule::R1_3s, u"1-3s", u"Значение за границей ±3s"},
    {TRule::R2_2s, u"2-2s", u"Два значения подряд за одной границей +2s или −2s"},
    {TRule::R_4s, u"R-4s", u"Размах значений одной серии больше 4s"},
    {TRule::R4_1s, u"4-1s", u"Четыре значения подряд за одной границей +1s или −1s"},
    {TRule::R10x, u"10x", u"Десять значений подряд по одну сторону от среднего"},
    {TRule::R2of3_2s, u"2of3-2s", u"Два из трёх значений подряд за одной границей ±2s"},
    {TRule::R3_1s, u"3-1s", u"Три значения подряд за одной границей +1s или −1s"},
    {TRule::R6x, u"6x", u"Шесть значений подряд по одну сторону от среднего"},
    {TRule::R8x, u"8x", u"Восемь значений подряд по одну сторону от среднего"},
    {TRule::R9x, u"9x", u"Девять значений подряд по одну сторону от среднего"},
    {TRule::R12x, u"12x", u"Двенадцать значений подряд по одну сторону от среднего"},
}};

const TRuleInfo &info(TRule ARule)
{
    return kRules[static_cast<std::size_t>(ARule)];
}

// A value as the rules see it.
struct TPlace
{
    bool judged = false;
    int side = 0;       // +1 above the mean, −1 below, 0 on it
    int beyond[4] = {}; // beyond[k]: +1 beyond mean + ks, −1 beyond mean − ks, 0 neither
    double z = 0;
};

TPlace placeOf(const TObservation &o)
{
    TPlace p;
    if (!std::isfinite(o.Value) || !std::isfinite(o.Centre) || !std::isfinite(o.Sigma) ||
        !(o.Sigma > 0))
        return p;
    p.judged = true;
    p.side = o.Value > o.Centre ? 1 : o.Value < o.Centre ? -1 : 0;
    // The limits as the chart draws them: mean ± k·s, compared strictly.
    for (int k = 1; k <= 3; ++k) {
        const double up = o.Centre + k * o.Sigma;
        const double down = o.Centre - k * o.Sigma;
        p.beyond[k] = o.Value > up ? 1 : o.Value < down ? -1 : 0;
    }
    p.z = o.Z();
    return p;
}

// Consecutive-value rules: `count` values in a row, each of them `beyond k` on the same side
// (k = 0: on the same side of the mean).
struct TRowRule
{
    TRule Rule;
    int Count;
    int K;
};
constexpr TRowRule kRowRules[] = {
    {TRule::R2_2s, 2, 2}, {TRule::R4_1s, 4, 1}, {TRule::R3_1s, 3, 1}, {TRule::R10x, 10, 0},
    {TRule::R6x, 6, 0},   {TRule::R8x, 8, 0},   {TRule::R9x, 9, 0},   {TRule::R12x, 12, 0},
};

int sideAt(const TPlace &p, int k)
{
    return k == 0 ? p.side : p.beyond[k];
}

} // namespace

TSeverity SeverityOf(TRule ARule)
{
    return ARule == TRule::W1_2s ? TSeverity::Warning : TSeverity::Rejection;
}

QString RuleCode(TRule ARule)
{
    return QString::fromUtf16(info(ARule).Code);
}

bool RuleFromCode(QStringView ACode, TRule *ARule)
{
    for (const TRuleInfo &r : kRules) {
        if (ACode.compare(QStringView(r.Code), Qt::CaseInsensitive) == 0) {
            if (ARule)
                *ARule = r.Rule;
            return true;
        }
    }
    return false;
}

QString RuleDescription(TRule ARule)
{
    return QString::fromUtf16(info(ARule).Description);
}

QString SeverityText(TSeverity ASeverity)
{
    return ASeverity == TSeverity::Warning ? QStringLiteral("предупреждение")
                                           : QStringLiteral("отбраковка");
}

QString MaskCodes(TRuleMask AMask)
{
    QStringList codes;
    for (const TRuleInfo &r : kRules) {
        if (AMask & Bit(r.Rule))
            codes << QString::fromUtf16(r.Code);
    }
    return codes.join(QLatin1Char(' '));
}

TRuleMask MaskFromCodes(const QString &ACodes)
{
    static const QRegularExpression separators(QStringLiteral("[\\s,;]+"));
    TRuleMask mask = 0;
    for (const QString &word : ACodes.split(separators, Qt::SkipEmptyParts)) {
        TRule rule;
        if (RuleFromCode(word, &rule))
            mask |= Bit(rule);
    }
    return mask;
}

QString RuleSetText(const TCardRules &ARules)
{
    switch (ARules.Kind) {
    case TRuleSetKind::Patterns:
        return QStringLiteral("Восемь критериев особых причин");
    case TRuleSetKind::Westgard:
        return QStringLiteral("Правила Вестгарда (%1)")
            .arg(MaskCodes(ClassicRules).replace(QLatin1Char(' '), QStringLiteral(", ")));
    case TRuleSetKind::Custom: {
        QString text =
            QStringLiteral("Свой набор правил: %1")
                .arg(ARules.Mask()
                         ? MaskCodes(ARules.Mask()).replace(QLatin1Char(' '), QStringLiteral(", "))
                         : QStringLiteral("нет ни одного"));
        if (ARules.Gate())
            text += QStringLiteral(" (1-2s начинает проверку)");
        return text;
    }
    }
    return {};
}

std::vector<TFinding> Evaluate(std::vector<TObservation> AValues, TRuleMask AMask,
                               bool AWarningGate)
{
    std::stable_sort(AValues.begin(), AValues.end(),
                     [](const TObservation &a, const TObservation &b) {
                         return std::tie(a.Run, a.Level) < std::tie(b.Run, b.Level);
                     });
    // Values that cannot be judged take no part: they neither break nor join a pattern.
    std::vector<TObservation> obs;
    std::vector<TPlace> places;
    for (const TObservation &o : AValues) {
        const TPlace p = placeOf(o);
        if (!p.judged)
            continue;
        obs.push_back(o);
        places.push_back(p);
    }
    const int n = static_cast<int>(obs.size());
    const auto on = [AMask](TRule r) { return (AMask & Bit(r)) != 0; };

    // Each value's predecessors: in its own level, and in the sequence of all values.
    std::vector<int> prevInLevel(static_cast<std::size_t>(n), -1);
    {
        std::vector<std::pair<int, int>> last; // level → last index
        for (int i = 0; i < n; ++i) {
            const int level = obs[static_cast<std::size_t>(i)].Level;
            auto it = std::find_if(last.begin(), last.end(),
                                   [level](const auto &e) { return e.first == level; });
            if (it == last.end()) {
                last.emplace_back(level, i);
            } else {
                prevInLevel[static_cast<std::size_t>(i)] = it->second;
                it->second = i;
            }
        }
    }
    const auto O = [&](int i) -> const TObservation & { return obs[static_cast<std::size_t>(i)]; };
    const auto P = [&](int i) -> const TPlace & { return places[static_cast<std::size_t>(i)]; };

    std::vector<TFinding> found;
    const auto add = [&](TRule rule, int at, int first) {
        TFinding f;
        f.Rule = rule;
        f.Run = O(at).Run;
        f.Level = O(at).Level;
        f.Point = O(at).Point;
        f.FirstRun = O(first).Run;
        f.FirstLevel = O(first).Level;
        f.FirstPoint = O(first).Point;
        f.AcrossLevels = false;
        found.push_back(f);
        return &found.back();
    };

    // `count` values in a row ending at i, stepping by `step`, all on side `side` at `k`; the
    // first of them, or −1.
    const auto rowEnding = [&](int i, int count, int k, auto step) {
        const int side = sideAt(P(i), k);
        if (side == 0)
            return -1;
        int at = i;
        for (int c = 1; c < count; ++c) {
            at = step(at);
            if (at < 0 || sideAt(P(at), k) != side)
                return -1;
        }
        return at;
    };
    const auto stepLevel = [&](int i) { return prevInLevel[static_cast<std::size_t>(i)]; };
    const auto stepAll = [](int i) { return i - 1; };

    for (int i = 0; i < n; ++i) {
        const TPlace &p = P(i);
        if (on(TRule::W1_2s) && p.beyond[2] != 0)
            add(TRule::W1_2s, i, i);
        if (on(TRule::R1_3s) && p.beyond[3] != 0)
            add(TRule::R1_3s, i, i);
        for (const TRowRule &r : kRowRules) {
            if (!on(r.Rule))
                continue;
            // Within the level across runs first; the sequence of all values (across levels,
            // within and across runs) only when the level alone does not show it.
            const int first = rowEnding(i, r.Count, r.K, stepLevel);
            if (first >= 0) {
                add(r.Rule, i, first);
                continue;
            }
            // 2-2s across levels is the other value of the same run only.
            if (r.Rule == TRule::R2_2s) {
                if (i > 0 && O(i - 1).Run == O(i).Run && P(i - 1).beyond[2] != 0 &&
                    P(i - 1).beyond[2] == p.beyond[2])
                    add(r.Rule, i, i - 1)->AcrossLevels = true;
                continue;
            }
            const int firstAll = rowEnding(i, r.Count, r.K, stepAll);
            if (firstAll >= 0)
                add(r.Rule, i, firstAll)->AcrossLevels = true;
        }
        if (on(TRule::R2of3_2s) && p.beyond[2] != 0) {
            // Within the level: one of its two values before beyond the same limit.
            int first = -1;
            int at = i;
            for (int c = 0; c < 2; ++c) {
                at = stepLevel(at);
                if (at < 0)
                    break;
                if (P(at).beyond[2] == p.beyond[2])
                    first = at;
            }
            if (first >= 0) {
                add(TRule::R2of3_2s, i, first);
            } else {
                // Within the run: another value of the same run beyond the same limit, among
                // the run's three values ending here.
                for (int j = i - 1; j >= 0 && j >= i - 2 && O(j).Run == O(i).Run; --j) {
                    if (P(j).beyond[2] == p.beyond[2])
                        first = j;
                }
                if (first >= 0)
                    add(TRule::R2of3_2s, i, first)->AcrossLevels = true;
            }
        }
        // R-4s: within the run only, once the run's last value is there.
        const bool runEnds = i + 1 == n || O(i + 1).Run != O(i).Run;
        if (on(TRule::R_4s) && runEnds) {
            int lo = i;
            int hi = i;
            for (int j = i - 1; j >= 0 && O(j).Run == O(i).Run; --j) {
                if (P(j).z < P(lo).z)
                    lo = j;
                if (P(j).z > P(hi).z)
                    hi = j;
            }
            if (lo != hi && P(hi).z - P(lo).z > 4) {
                TFinding *f = add(TRule::R_4s, std::max(lo, hi), std::min(lo, hi));
                f->AcrossLevels = O(lo).Level != O(hi).Level;
            }
        }
    }

    // Runs judged: the gate, then warnings only where nothing rejects.
    std::set<int> gated;    // runs with a value beyond 2s
    std::set<int> rejected; // runs some rejection rule rejects
    for (int i = 0; i < n; ++i) {
        if (P(i).beyond[2] != 0)
            gated.insert(O(i).Run);
    }
    std::vector<TFinding> kept;
    for (const TFinding &f : found) {
        if (f.Severity() == TSeverity::Rejection && AWarningGate && !gated.count(f.Run))
            continue;
        if (f.Severity() == TSeverity::Rejection)
            rejected.insert(f.Run);
        kept.push_back(f);
    }
    std::erase_if(kept, [&](const TFinding &f) {
        return f.Severity() == TSeverity::Warning && rejected.count(f.Run);
    });
    std::stable_sort(kept.begin(), kept.end(), [](const TFinding &a, const TFinding &b) {
        return std::tie(a.Run, a.Level, a.Rule) < std::tie(b.Run, b.Level, b.Rule);
    });
    return kept;
}

} // namespace westgard

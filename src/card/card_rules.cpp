// The Westgard rules on a card and on its linked level cards.

#include "card/card_rules.h"

#include "card/card_data_module.h"
#include "card/chrom_folder.h"
#include "card/memory_settings_store.h"
#include "card/special_causes.h"
#include "chrom/chrom_module.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <tuple>

namespace cardrules {

namespace {

// Names one subgroup when the pattern starts and ends at the same subgroup, else the range: 14 and
// 15 give "подгруппы 14–15".
QString pointsText(int AFirst, int ALast)
{
    return AFirst == ALast ? QStringLiteral("подгруппа %1").arg(AFirst)
                           : QStringLiteral("подгруппы %1–%2").arg(AFirst).arg(ALast);
}

// Two levels are named as a pair; three or more as a range, so 3 gives "уровни 1–3".
QString levelsText(int ACount)
{
    return ACount == 2 ? QStringLiteral("уровни 1 и 2") : QStringLiteral("уровни 1–%1").arg(ACount);
}

} // namespace

bool TRuleResult::AnyRejection() const
{
    // False when there are no marks; true as soon as one mark is a rejection, whatever its point.
    return std::any_of(Marks.begin(), Marks.end(), [](const TRuleMark &m) {
        return m.Severity == westgard::TSeverity::Rejection;
    });
}

// The pointers point into Marks and stay valid only while that vector is left unchanged.
std::vector<const TRuleMark *> TRuleResult::At(int k) const
{
    std::vector<const TRuleMark *> at;
    for (const TRuleMark &m : Marks) {
        if (m.Signal == k)
            at.push_back(&m);
    }
    // The comparator puts a rejection before a non-rejection and calls every other pair equal, so
    // stable_sort keeps the marks' own order within each severity.
    std::stable_sort(at.begin(), at.end(), [](const TRuleMark *a, const TRuleMark *b) {
        return a->Severity == westgard::TSeverity::Rejection &&
               b->Severity != westgard::TSeverity::Rejection;
    });
    return at;
}

QString SeverityWord(westgard::TSeverity ASeverity)
{
    return westgard::SeverityText(ASeverity);
}

bool TypeHasRules(const TCardDataModule &ACard)
{
    // Only the mean card and the single-value gas card pass; every other type gets no Westgard
    // marks from Judge.
    const TCardType type = ACard.CalcData.CardType;
    return type == TCardType::cardttypeX || type == TCardType::cardttypeXGas;
}

TLevelSeries SeriesOf(const TCardDataModule &ACard, const QString &ACardFile)
{
    TLevelSeries s;
    s.CardFile = ACardFile;
    s.Title = ACard.PaspData.PaspParametr.isEmpty() ? ACard.PaspData.CompName
                                                    : ACard.PaspData.PaspParametr;
    s.Centre = ACard.CL;
    // The clamps keep the indices within the fixed arrays; n is at least 1, so the date loop below
    // reads at least one measure.
    const int count = std::clamp(ACard.CalcData.SubGroupCount, 0, MaxSubGroups);
    const int n = std::clamp(ACard.CalcData.MeasureCount, 1, MaxMeasures);
    const int rows = std::clamp(ACard.SourceData.SubGroupCount, 0, MaxSubGroups);
    // The source row of each point, as the working copy was built.
    std::vector<int> rowOf;
    for (int i = 1; i <= rows; ++i) {
        const TSubGroupData &sub = ACard.SourceData.Data[i];
        if (!sub.Exclude && sub.IsComplete(ACard.CalcData.MeasureCount))
            rowOf.push_back(i);
    }
    for (int k = 1; k <= count; ++k) {
        const stages::TLimitSet limits = ACard.LimitsAt(k);
        // A point is judged only when its stage has valid limits and the calculation left no
        // message; otherwise its sigma is 0.
        const bool judged = limits.Valid && ACard.CalcMessage.isEmpty();
        s.Rows.push_back(
            k <= static_cast<int>(rowOf.size()) ? rowOf[static_cast<std::size_t>(k - 1)] : k);
        double time = 0;
        // Takes the first non-zero source date-time among the point's measures; it stays 0 when
        // none has one, and Judge then treats the point as undated.
        for (int j = 1; j <= n && time == 0; ++j)
            time = ACard.CalcData.Data[k].SourceDateTime[j];
        s.Times.push_back(time);
        s.Values.push_back(ACard.ResultData[k].Calc_Average);
        s.Centres.push_back(limits.CL);
        // A stage without limits judges nothing: its points take no part in the rules.
        s.Sigmas.push_back(judged ? limits.Sigma : 0.0);
    }
    return s;
}

TRuleResult Judge(const TCardDataModule &ACard, const std::vector<TLevelSeries> &AOthers,
                  const QString &AOwnFile)
{
    TRuleResult result;
    // Rules other than Westgard leave Judged false and the result empty.
    if (!ACard.Rules.IsWestgard())
        return result;
    result.Judged = true;
    // Judged is already true here, so the caller sees a judged card with no marks and the message.
    if (!TypeHasRules(ACard)) {
        result.Messages << QStringLiteral("Правила Вестгарда применяются к X-карте средних и к "
                                          "карте единичных значений; эта карта по ним не "
                                          "проверяется.");
        return result;
    }
    std::vector<TLevelSeries> levels;
    // The card's own series is always at index 0: levelOf[0], runOf[0] and the own-point map below
    // rely on that.
    levels.push_back(SeriesOf(ACard, AOwnFile));
    for (const TLevelSeries &other : AOthers)
        levels.push_back(other);
    // Levels in the order of their centre lines, the lowest first.
    std::vector<int> order(levels.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    // Orders series indices by centre line, ties keeping input order; e.g. centres 5, 2, 8 give
    // order {1,0,2}, levelOf {1,0,2}, so OwnLevel is 2.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return levels[static_cast<std::size_t>(a)].Centre <
               levels[static_cast<std::size_t>(b)].Centre;
    });
    std::vector<int> levelOf(levels.size());
    for (std::size_t pos = 0; pos < order.size(); ++pos)
        levelOf[static_cast<std::size_t>(order[pos])] = static_cast<int>(pos);
    const bool linked = levels.size() > 1;
    result.LevelCount = static_cast<int>(levels.size());
    result.OwnLevel = linked ? levelOf[0] + 1 : 0;

    // The run of every point of every level.
    struct TKey
    {
        int Level;
        int Index; // 0-based point index
    };
    // -1 means no run yet; each of the three branches below assigns a run to every point.
    std::vector<std::vector<int>> runOf(levels.size());
    for (std::size_t l = 0; l < levels.size(); ++l)
        runOf[l].assign(levels[l].Values.size(), -1);
    if (!linked) {
        for (std::size_t i = 0; i < runOf[0].size(); ++i)
            runOf[0][i] = static_cast<int>(i);
    } else if (ACard.Rules.RunMatch == westgard::TRunMatch::SameNumber) {
        std::map<int, int> runOfRow;
        for (const TLevelSeries &level : levels) {
            for (const int row : level.Rows)
                runOfRow.emplace(row, 0);
        }
        int next = 0;
        for (auto &entry : runOfRow)
            entry.second = next++;
        for (std::size_t l = 0; l < levels.size(); ++l) {
            for (std::size_t i = 0; i < levels[l].Rows.size(); ++i)
                runOf[l][i] = runOfRow[levels[l].Rows[i]];
        }
    } else {
        // Minutes are turned into days to compare with the day-count date-times; negative minutes
        // count as 0, and 30 minutes give about 0.0208.
        const double window = std::max(0, ACard.Rules.RunMinutes) / (24.0 * 60.0);
        std::vector<std::tuple<double, int, int>> timed; // time, level, index
        std::vector<std::tuple<int, int, int>> untimed;  // row, level, index
        for (std::size_t l = 0; l < levels.size(); ++l) {
            for (std::size_t i = 0; i < levels[l].Values.size(); ++i) {
                const double t = levels[l].Times[i];
                // The id packs series and point as l*100000+i and is decoded below with / and %;
                // tuples sort by time, then level order, then id.
                if (t > 0)
                    timed.emplace_back(t, levelOf[l],
                                       static_cast<int>(l) * 100000 + static_cast<int>(i));
                else
                    untimed.emplace_back(levels[l].Rows[i], levelOf[l],
                                         static_cast<int>(l) * 100000 + static_cast<int>(i));
            }
        }
        std::sort(timed.begin(), timed.end());
        std::sort(untimed.begin(), untimed.end());
        int run = -1;
        double runStart = 0;
        std::vector<int> levelsInRun;
        // Greedy grouping: a value joins the current run while it lies within the window of the
        // run's first value and its level is not yet in the run. With 30 minutes, A at 10:00 and B
        // at 10:20 share run 0; A at 10:25 starts run 1.
        for (const auto &[t, level, id] : timed) {
            const bool joins =
                run >= 0 && t - runStart <= window + 1e-9 &&
                std::find(levelsInRun.begin(), levelsInRun.end(), level) == levelsInRun.end();
            if (!joins) {
                ++run;
                runStart = t;
                levelsInRun.clear();
            }
            levelsInRun.push_back(level);
            runOf[static_cast<std::size_t>(id / 100000)][static_cast<std::size_t>(id % 100000)] =
                run;
        }
        // Undated values come after every dated run, one run each, in row order.
        for (const auto &[row, level, id] : untimed) {
            Q_UNUSED(row);
            Q_UNUSED(level);
            runOf[static_cast<std::size_t>(id / 100000)][static_cast<std::size_t>(id % 100000)] =
                ++run;
        }
    }

    // Every point of every level becomes one observation; unjudged stages carry sigma 0 from
    // SeriesOf.
    std::vector<westgard::TObservation> obs;
    for (std::size_t l = 0; l < levels.size(); ++l) {
        const TLevelSeries &level = levels[l];
        for (std::size_t i = 0; i < level.Values.size(); ++i) {
            westgard::TObservation o;
            o.Run = runOf[l][i];
            o.Level = levelOf[l];
            o.Point = static_cast<int>(l) * 100000 + static_cast<int>(i);
            o.Value = level.Values[i];
            o.Centre = level.Centres[i];
            o.Sigma = level.Sigmas[i];
            obs.push_back(o);
        }
    }
    const std::vector<westgard::TFinding> findings =
        westgard::Evaluate(obs, ACard.Rules.Mask(), ACard.Rules.Gate());

    // The card's own point of each run.
    std::map<int, int> ownPointOfRun; // run → 1-based point
    for (std::size_t i = 0; i < runOf[0].size(); ++i)
        ownPointOfRun.emplace(runOf[0][i], static_cast<int>(i) + 1);
    for (const westgard::TFinding &f : findings) {
        const auto at = ownPointOfRun.find(f.Run);
        if (at == ownPointOfRun.end())
            continue;
        TRuleMark m;
        m.Rule = f.Rule;
        m.Severity = f.Severity();
        m.Signal = at->second;
        m.Last = m.Signal;
        m.First = m.Signal;
        // The map iterates in ascending run order, so the first own point inside the finding's run
        // span is its earliest; the signal point itself is in the span, so First is never later
        // than Signal.
        for (const auto &[run, point] : ownPointOfRun) {
            if (run >= f.FirstRun && run <= f.Run) {
                m.First = point;
                break;
            }
        }
        m.AcrossLevels = f.AcrossLevels;
        m.PatternLevel = f.Level + 1;
        // Point numbers are turned into the card's subgroup numbers, giving e.g. "2-2s —
        // отбраковка: подгруппы 14–15".
        QString text = QStringLiteral("%1 — %2: %3")
                           .arg(westgard::RuleCode(f.Rule), westgard::SeverityText(m.Severity),
                                pointsText(SpecialCauseSubGroupNumber(ACard, m.First),
                                           SpecialCauseSubGroupNumber(ACard, m.Last)));
        if (linked) {
            if (f.AcrossLevels)
                text += QStringLiteral(" (%1)").arg(levelsText(result.LevelCount));
            else
                text += QStringLiteral(" (уровень %1)").arg(m.PatternLevel);
        }
        m.Text = text;
        result.Marks.push_back(m);
    }
    // Stable, so marks at one point keep the order in which the findings came.
    std::stable_sort(result.Marks.begin(), result.Marks.end(),
                     [](const TRuleMark &a, const TRuleMark &b) { return a.Signal < b.Signal; });
    return result;
}

QString NoteAt(const TRuleResult &AResult, int k)
{
    // Collects each rule code once per severity; the rejection group comes first, groups are
    // joined by "; ", and no marks at k give an empty string.
    QStringList rejections;
    QStringList warnings;
    for (const TRuleMark *m : AResult.At(k)) {
        QStringList &list = m->Severity == westgard::TSeverity::Rejection ? rejections : warnings;
        const QString code = westgard::RuleCode(m->Rule);
        if (!list.contains(code))
            list << code;
    }
    QStringList parts;
    if (!rejections.isEmpty())
        parts << QStringLiteral("%1 (%2)").arg(
            rejections.join(QStringLiteral(", ")),
            westgard::SeverityText(westgard::TSeverity::Rejection));
    if (!warnings.isEmpty())
        parts << QStringLiteral("%1 (%2)").arg(
            warnings.join(QStringLiteral(", ")),
            westgard::SeverityText(westgard::TSeverity::Warning));
    return parts.join(QStringLiteral("; "));
}

// ---- linked level cards ----

struct TLevelReader::TEntry
{
    // The file's stamp at its last parse; a different stamp makes Read parse it again.
    QString File;
    chromfolder::TFileStamp Stamp;
    // Why the level is left out; repeated as a message on every Read while the file is unchanged.
    QString Error;
    // Declared before Card so it is destroyed after it, since the card is given this module's raw
    // pointer.
    std::unique_ptr<TChromModule> Chrom;
    std::unique_ptr<TCardDataModule> Card;
};

TLevelReader::TLevelReader() = default;
TLevelReader::~TLevelReader() = default;

std::vector<TLevelSeries> TLevelReader::Read(const TCardDataModule &ACard, const QString &AOwnFile,
                                             QStringList *AMessages)
{
    std::vector<TLevelSeries> out;
    QStringList kept;
    // Absolute paths make a link to the card itself match however it is written; without an own
    // file no link is taken for the card itself.
    const QString own = AOwnFile.isEmpty() ? QString() : QFileInfo(AOwnFile).absoluteFilePath();
    int taken = 0;
    for (const QString &link : ACard.Rules.Levels) {
        if (link.trimmed().isEmpty())
            continue;
        const QString file = QFileInfo(link).absoluteFilePath();
        const auto message = [&](const QString &AText) {
            if (AMessages)
                *AMessages << AText;
        };
        if (!own.isEmpty() && file == own) {
            message(QStringLiteral("Карта связана сама с собой как с уровнем: связь не "
                                   "учитывается (%1).")
                        .arg(link));
            continue;
        }
        // A second link to a file already taken is skipped silently.
        if (kept.contains(file))
            continue;
        if (taken >= westgard::MaxLinkedLevels) {
            message(QStringLiteral("Учитываются не больше %1 связанных карт уровней: %2 не "
                                   "учитывается.")
                        .arg(westgard::MaxLinkedLevels)
                        .arg(link));
            continue;
        }
        kept << file;
        // Entries are found by absolute path, so the same file keeps its parsed card across reads.
        auto it = std::find_if(m_entries.begin(), m_entries.end(),
                               [&](const auto &e) { return e->File == file; });
        if (it == m_entries.end()) {
            m_entries.push_back(std::make_unique<TEntry>());
            m_entries.back()->File = file;
            it = m_entries.end() - 1;
        }
        TEntry &e = **it;
        const chromfolder::TFileStamp stamp = chromfolder::stampOfPath(file);
        // An entry whose last parse failed has no card and is retried on every Read.
        if (!e.Card || !(stamp == e.Stamp)) {
            e.Stamp = stamp;
            e.Error.clear();
            e.Card.reset();
            e.Chrom = std::make_unique<TChromModule>();
            e.Chrom->AllowErrorMessages = false;
            // Settings are kept in memory, so reading a level writes nothing to the user's
            // settings.
            auto card = std::make_unique<TCardDataModule>(std::make_unique<MemorySettingsStore>());
            card->setChromModule(e.Chrom.get());
            QString error;
            if (!QFileInfo(file).isFile())
                e.Error = QStringLiteral("Карта уровня не найдена: %1").arg(link);
            else if (!card->LoadXMLFile(file, &error))
                e.Error = QStringLiteral("Карта уровня не читается: %1").arg(error.simplified());
            else
                e.Card = std::move(card);
        }
        if (!e.Card) {
            message(e.Error);
            continue;
        }
        TCardDataModule &level = *e.Card;
        // The entry stays cached, so the type message comes again on each Read.
        if (level.SourceData.CardType != ACard.SourceData.CardType) {
            message(QStringLiteral("Карта уровня другого типа (%1) не учитывается: %2")
                        .arg(TCardDataModule::DecodeCardType(level.SourceData.CardType), link));
            continue;
        }
        // Only a card that follows an existing folder is refilled; the others are computed from
        // their saved values.
        if (level.PaspData.DataInputType == TDataInputType::Folder &&
            QFileInfo(level.PaspData.ChromDir).isDir()) {
            // Only the folder read: nothing is deleted or written.
            level.WaitingForChroms = false;
            level.CardIsAccept = true;
            // Cleared on each read so messages of an earlier read do not carry over.
            level.ErrorMessagesList.clear();
            level.LoadSourceFromDirectory();
        }
        level.FillSubGroupIndex();
        // Calc runs on every Read, even for an unchanged file, so chromatograms newly read from
        // the folder reach the series.
        level.Calc();
        out.push_back(SeriesOf(level, file));
    }
    // Entries of files no longer linked are dropped with their modules; a level left out for its
    // type or an error stays cached.
    std::erase_if(m_entries, [&](const auto &e) { return !kept.contains(e->File); });
    return out;
}

} // namespace cardrules

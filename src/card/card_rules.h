#pragma once
// The Westgard rules on a card: its points as a control series (the means of a mean card, the
// single values of a gas card), each standardized by its own stage's centre line and standard
// deviation, judged alone or together with the linked cards of the other control levels of the
// same method. The results are typed (rule, warning or rejection, point); the words the window,
// the report and the tool show are made here, in one place.

#include "card/westgard.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TCardDataModule;

namespace cardrules {

// One level's control series.
struct TLevelSeries
{
    QString CardFile;          // empty for the card itself when it has no file
    QString Title;             // the parameter, for messages
    double Centre = 0;         // the centre line now in force: the levels are ordered by it
    std::vector<int> Rows;     // per point: its source row (the run number of "same number")
    std::vector<double> Times; // per point: date-time of its first value; 0 when typed
    std::vector<double> Values;
    std::vector<double> Centres;
    std::vector<double> Sigmas;
};

// Whether the card type is judged by the Westgard rules (the mean and the gas card).
bool TypeHasRules(const TCardDataModule &ACard);
// The card's own series from its last calculation.
TLevelSeries SeriesOf(const TCardDataModule &ACard, const QString &ACardFile = {});

// A finding as one card shows it.
struct TRuleMark
{
    westgard::TRule Rule = westgard::TRule::W1_2s;
    westgard::TSeverity Severity = westgard::TSeverity::Warning;
    int Signal = 0; // the card's point (CalcData index) of the run the rule is reported for
    int First = 0;  // the card's first point of the pattern
    int Last = 0;
    bool AcrossLevels = false;
    int PatternLevel = 0; // the level (1-based) whose values made the pattern, when one
    QString Text;         // "2-2s — отбраковка: подгруппы 14–15"
};

struct TRuleResult
{
    std::vector<TRuleMark> Marks; // in point order
    QStringList Messages;         // levels that could not be read, types without rules
    int OwnLevel = 0;             // the card's level among the linked ones (1-based); 0 alone
    int LevelCount = 1;
    bool Judged = false; // the card is judged by Westgard rules

    bool AnyRejection() const;
    // The marks at point k, rejections first.
    std::vector<const TRuleMark *> At(int k) const;
};

// Judges the card by its rules (nothing for the eight patterns) together with the series of its
// linked levels. Runs: one per point alone; with levels, the points of the same source row, or
// those within the card's minutes of a run's first value (one value per level and run; values
// without a date make runs of their own after the dated ones, by row).
TRuleResult Judge(const TCardDataModule &ACard, const std::vector<TLevelSeries> &AOthers,
                  const QString &AOwnFile = {});

// The short note of the marks at point k for the results table: "2-2s, R-4s (отбраковка)".
QString NoteAt(const TRuleResult &AResult, int k);
// The words of a severity as the legend and the tips say them.
QString SeverityWord(westgard::TSeverity ASeverity);

// Reads the linked level cards of a card, read-only: each file bounded in size, its values
// filled from its chromatogram folder when it follows one (the plain folder read, nothing
// deleted, no settings written). Cards are kept between reads; a file is parsed again only
// when it changed. A link to the card itself, to a missing or unreadable file or to a card of
// another type is left out with a message.
class TLevelReader
{
public:
    TLevelReader();
    ~TLevelReader();
    TLevelReader(const TLevelReader &) = delete;
    TLevelReader &operator=(const TLevelReader &) = delete;

    std::vector<TLevelSeries> Read(const TCardDataModule &ACard, const QString &AOwnFile,
                                   QStringList *AMessages);

private:
    struct TEntry;
    std::vector<std::unique_ptr<TEntry>> m_entries;
};

} // namespace cardrules

#pragma once
// Measurement uncertainty from the control card, top-down: the within-laboratory
// reproducibility u(Rw) from the card's control values, the bias component u(bias) from the
// analyst's reference materials, proficiency-test rounds and recovery experiments, combined as
//   u_c = √(u(Rw)² + u(bias)²),  U = k·u_c.
// When the control sample does not cover the whole procedure, the repeatability of duplicates
// of routine samples is added to u(Rw): u(Rw) = √(s(control)² + s_r²).
//
// Everything here is a pure function of plain inputs (the card's values per subgroup with their
// dates, the analyst's entries); the words shown to the analyst are made here too, in Russian.
// uncertainty_card.h reads a card module into these inputs.

#include "card/card_types.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace uncertainty {

// The units the combination is made in: relative to the level (%), or the card's own units.
enum class TMode : std::uint8_t
{
    Relative,
    Absolute,
};

// Which of the card's subgroups give u(Rw).
enum class TPeriodKind : std::uint8_t
{
    All,       // every subgroup that takes part in the card
    Dates,     // those dated within [DateFrom, DateTo] (whole days)
    SubGroups, // those numbered SubGroupFrom … SubGroupTo in the card
};

// Where the repeatability of duplicates comes from when the control sample does not cover the
// whole procedure.
enum class TRepeatSource : std::uint8_t
{
    None,
    PairCard, // a card of parallel determinations of the same analyte (its file)
    Typed,    // a value typed by the analyst
};

// A certified (or otherwise referenced) material measured by the laboratory. A value that was
// not given is NoValue.
struct TReferenceMaterial
{
    QString Name;
    double Certified = NoValue;
    double Expanded = NoValue; // expanded uncertainty of the certified value
    double K = 2;              // its coverage factor
    double LabMean = NoValue;  // the laboratory's mean result
    double LabSD = NoValue;    // standard deviation of the laboratory's results
    int Count = 0;             // number of the laboratory's results
    bool Used = true;
    bool operator==(const TReferenceMaterial &) const;
};

// One proficiency-test round.
struct TProficiencyRound
{
    QString Name;
    double LabResult = NoValue;
    double Assigned = NoValue;
    // The spread of the participants' results (SpreadIsSD: the standard deviation s_R, divided
    // by √Participants) or the standard uncertainty of the assigned value itself.
    double Spread = NoValue;
    bool SpreadIsSD = true;
    int Participants = 0;
    bool Used = true;
    bool operator==(const TProficiencyRound &) const;
};

// One recovery experiment: a sample measured without and with a known addition.
struct TRecovery
{
    QString Name;
    double Unspiked = NoValue;
    double Spiked = NoValue;
    double Added = NoValue;
    double AddedUncertainty = NoValue; // relative standard uncertainty of the addition, %
    bool Used = true;
    bool operator==(const TRecovery &) const;
};

// The analyst's entries and choices, kept with the card.
struct TUncertaintyInput
{
    TMode Mode = TMode::Relative;
    double Coverage = 2;
    TPeriodKind Period = TPeriodKind::All;
    double DateFrom = 0;
    double DateTo = 0;
    int SubGroupFrom = 0;
    int SubGroupTo = 0;
    // The control sample goes through every step a routine sample does (matrix, preparation);
    // when it does not, the repeatability of duplicates is added to u(Rw).
    bool WholeProcedure = true;
    TRepeatSource RepeatSource = TRepeatSource::None;
    QString PairCard;             // the pair card's file, relative to the card's folder when near
    double RepeatValue = NoValue; // typed s_r: % in the relative mode, units in the absolute
    int RepeatCount = 0;          // the number of duplicate pairs it came from (0: not known)
    // The analyst asks for the report page even without entries.
    bool ReportPage = false;
    std::vector<TReferenceMaterial> RefMaterials;
    std::vector<TProficiencyRound> Rounds;
    std::vector<TRecovery> Recoveries;

    // Any reference material, round or recovery entered.
    bool HasEntries() const;
    // Nothing differs from a card that never had uncertainty entries.
    bool IsDefault() const;
    // The report shows its uncertainty page.
    bool WantsReportPage() const { return ReportPage || HasEntries(); }
    bool operator==(const TUncertaintyInput &) const;
};

// ---- the card as plain values ----

struct TSubGroupValues
{
    int Number = 0;             // the subgroup's number in the card (its row)
    double Date = 0;            // the earliest date of its values; 0: none
    std::vector<double> Values; // the first MeasureCount values (NoValue: missing)
    bool Exclude = false;       // switched off by the analyst
};

struct TCardValues
{
    TCardType Type = TCardType::cardttypeX;
    QString Component;
    std::vector<TSubGroupValues> SubGroups;
};

// Whether a card of that type holds the level of a control sample (mean and gas cards), or
// only the spread within its subgroups (range, s and spirit cards).
bool CardHoldsLevel(TCardType type);

// ---- u(Rw) from the control values ----

// The pooled standard deviation within subgroups of two or more values (duplicates: the mean
// of d²/2), absolute and relative to each subgroup's mean.
struct TRepeatStats
{
    int SubGroups = 0;
    int Values = 0;
    int Df = 0;
    double SD = NoValue;    // absolute
    double RelSD = NoValue; // %, from the subgroups of positive mean
    int RelSubGroups = 0;
    double FirstDate = 0;
    double LastDate = 0;
};

struct TRwStats
{
    bool Level = true;   // the card holds levels; false: no u(Rw) from it
    int Values = 0;      // individual values used
    int SubGroups = 0;   // subgroups used
    int PerSubGroup = 0; // values per subgroup (1: single values)
    QList<int> Used;     // numbers of the subgroups used
    int Excluded = 0;    // switched off
    QList<int> ExcludedNumbers;
    int Incomplete = 0;   // with a missing value: not a point of the card
    int OutOfPeriod = 0;  // outside the chosen period
    int Undated = 0;      // of those, without a date (a date period cannot place them)
    double FirstDate = 0; // of the subgroups used; 0: none dated
    double LastDate = 0;
    double Mean = NoValue;
    double SD = NoValue;        // of all individual values: u(Rw) of the control sample
    double RelSD = NoValue;     // SD / Mean, %
    double SDOfMeans = NoValue; // of the subgroup means
    // One-way analysis of variance of subgroups of two or more values: within the runs
    // (repeatability) and between them.
    bool Anova = false;
    double SSBetween = NoValue;
    double SSWithin = NoValue;
    int DfBetween = 0;
    int DfWithin = 0;
    double MSBetween = NoValue;
    double MSWithin = NoValue;
    double VarBetween = NoValue; // (MSBetween − MSWithin) / n, at least 0
    double WithinSD = NoValue;   // √MSWithin
    double BetweenSD = NoValue;  // √VarBetween
    // The pooled spread within the subgroups (range, s and spirit cards, or any card of two or
    // more values per subgroup).
    std::optional<TRepeatStats> Repeat;
};

// Whether subgroup `sub` lies in the chosen period (the analyst's switch and missing values
// are not looked at here).
bool InPeriod(const TSubGroupValues &sub, const TUncertaintyInput &input);
// The statistics of the control values of the chosen period.
TRwStats ControlStats(const TCardValues &card, const TUncertaintyInput &input);
// The pooled spread within the subgroups that take part (switched on, complete, two or more
// values); no value when there are none.
std::optional<TRepeatStats> RepeatabilityStats(const TCardValues &card,
                                               const TUncertaintyInput *period = nullptr);

// ---- the combination ----

enum class TBiasKind : std::uint8_t
{
    None,
    SingleReference, // one reference material: √(b² + (s/√n)² + u(Cref)²)
    Rms,             // several estimates: √(RMS(b)² + mean u(Cref)²)
};

enum class TEntryKind : std::uint8_t
{
    RefMaterial,
    Round,
    Recovery,
};

// What one entry gives, in the units of the mode.
struct TBiasEntry
{
    TEntryKind Kind = TEntryKind::RefMaterial;
    int Row = 0; // 1-based row of its table
    QString Name;
    bool Used = false;         // taken into the estimate
    QString Problem;           // why it was not (empty when used or switched off)
    double Bias = NoValue;     // b: laboratory − reference (recovery: R − 100 %)
    double RefU = NoValue;     // u(Cref) of this entry
    double MeanSD = NoValue;   // s/√n of a reference material's results
    double Recovery = NoValue; // recovery, % (recoveries only)
};

// One part of u_c² for the bar and the table: its standard uncertainty (mode units) and share.
struct TComponent
{
    QString Key;   // "rw", "r", "bias", "meansd", "cref"
    QString Label; // Russian
    double U = NoValue;
    double Share = NoValue; // of u_c², %
};

struct TResult
{
    TMode Mode = TMode::Relative;
    double Coverage = 2;
    double Level = NoValue; // the control mean that converts relative and absolute figures

    bool HasRw = false;
    double URwControl = NoValue; // from the control values
    double URepeat = NoValue;    // repeatability of duplicates, when added
    bool RepeatAdded = false;
    double URw = NoValue;

    TBiasKind BiasKind = TBiasKind::None;
    int BiasCount = 0; // estimates used
    int RoundCount = 0;
    int RefMaterialCount = 0;
    int RecoveryCount = 0;
    double BiasTerm = NoValue;   // |b| or RMS(b)
    double MeanSDTerm = NoValue; // s/√n (single reference material)
    double URef = NoValue;       // u(Cref), mean over the estimates
    double UBias = NoValue;
    std::vector<TBiasEntry> Entries;

    bool HasResult = false; // u_c computed
    double Uc = NoValue;
    double U = NoValue;
    std::vector<TComponent> Components;

    QStringList Warnings;

    // A figure of the mode as absolute and relative (%) values (NoValue where the level does
    // not allow the conversion).
    double Absolute(double modeValue) const;
    double Relative(double modeValue) const;
};

// Combines the control statistics, the repeatability of duplicates (when the control sample
// does not cover the whole procedure) and the bias entries.
TResult Combine(const TRwStats &rw, const std::optional<TRepeatStats> &repeat,
                const TUncertaintyInput &input);

// ---- words ----

// "1–12, 14, 16–30"
QString SubGroupListText(const QList<int> &numbers);
QString ModeUnitText(TMode mode); // "%" or "ед."

} // namespace uncertainty

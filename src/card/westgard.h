#pragma once
// The Westgard multirules: control rules judged on control values standardized by their own
// mean and standard deviation, run by run, within one control level and across levels. No
// widgets and no card: the card's part is in card_rules.h.
//
// Definitions (Westgard, Barry, Hunt, Groth: "A multi-rule Shewhart chart for quality control
// in clinical chemistry", Clin Chem 1981;27:493–501, and the rule pages of westgard.com):
//   1-2s     one value beyond mean ± 2s: a warning; in the classic procedure it starts the
//            look with the rejection rules, and a run without it is accepted as it is;
//   1-3s     one value beyond mean ± 3s;
//   2-2s     two consecutive values beyond the same mean + 2s or the same mean − 2s: within a
//            level across runs, or across levels within one run;
//   R-4s     within one run only: the range of its values exceeds 4s (one beyond + 2s and
//            another beyond − 2s is the case the paper names; the worked examples of
//            westgard.com count the range, "R-4s by calc");
//   4-1s     four consecutive values beyond the same mean + 1s or mean − 1s, within a level
//            across runs or across levels and runs;
//   10x      ten consecutive values on one side of the mean, likewise;
//   variants 2of3-2s (two of three consecutive values beyond the same 2s limit), 3-1s, and
//            6x, 8x, 9x, 12x.
// "Beyond" and "exceeds" are strict: a value exactly on a limit does not break it; a value
// exactly on the mean is on neither side and ends a run of Nx.
// A rule is reported at the value with which its pattern is complete, in the run that value
// belongs to (that run is the one the rule rejects); the finding also names the pattern's first
// value. Every run in which a rule holds is reported, so a run of twelve on one side gives 10x
// at its tenth, eleventh and twelfth run.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace westgard {

enum class TRule : std::uint8_t
{
    W1_2s = 0, // the warning rule
    R1_3s,
    R2_2s,
    R_4s,
    R4_1s,
    R10x,
    R2of3_2s,
    R3_1s,
    R6x,
    R8x,
    R9x,
    R12x,
};
inline constexpr int RuleCount = 12;

enum class TSeverity : std::uint8_t
{
    Warning,
    Rejection,
};

using TRuleMask = std::uint32_t;
constexpr TRuleMask Bit(TRule ARule)
{
    return TRuleMask{1} << static_cast<int>(ARule);
}
inline constexpr TRuleMask AllRules = (TRuleMask{1} << RuleCount) - 1;
// The classic multirule: 1-2s (warning) / 1-3s / 2-2s / R-4s / 4-1s / 10x.
inline constexpr TRuleMask ClassicRules = Bit(TRule::W1_2s) | Bit(TRule::R1_3s) |
                                          Bit(TRule::R2_2s) | Bit(TRule::R_4s) | Bit(TRule::R4_1s) |
                                          Bit(TRule::R10x);

TSeverity SeverityOf(TRule ARule);
// The rule's short name as laboratories write it ("1-2s", "R-4s", "2of3-2s", "10x"); also its
// name in the card file.
QString RuleCode(TRule ARule);
bool RuleFromCode(QStringView ACode, TRule *ARule);
// What the rule says, in the program's words ("Два значения подряд за одной границей ±2s").
QString RuleDescription(TRule ARule);
// "отбраковка" or "предупреждение".
QString SeverityText(TSeverity ASeverity);
// The rules of a mask as codes separated by blanks, in rule order.
QString MaskCodes(TRuleMask AMask);
// The mask of such a text; unknown words are passed over.
TRuleMask MaskFromCodes(const QString &ACodes);

// One control value: which run and which control level it belongs to, where it is in its
// level's own series, and the mean and standard deviation it is judged by.
struct TObservation
{
    int Run = 0;   // runs in time order, from 0
    int Level = 0; // control levels in their order within a run, from 0
    int Point = 0; // the value's index in its level's series (a caller's number)
    double Value = 0;
    double Centre = 0;
    double Sigma = 0; // not positive or not finite: the value is not judged

    double Z() const { return (Value - Centre) / Sigma; }
};

struct TFinding
{
    TRule Rule = TRule::W1_2s;
    int Run = 0; // the run the rule is reported for
    int Level = 0;
    int Point = 0; // the value with which the pattern is complete
    int FirstRun = 0;
    int FirstLevel = 0;
    int FirstPoint = 0;        // the pattern's first value
    bool AcrossLevels = false; // the pattern takes values of more than one level

    TSeverity Severity() const { return SeverityOf(Rule); }
    bool operator==(const TFinding &) const = default;
};

// The rules of AMask on the values (any order; they are judged in run, then level order).
// With AWarningGate, a run is looked at by the rejection rules only when one of its values is
// beyond 2s (the classic procedure); without, every rule is looked at in every run. A 1-2s
// warning is reported only for runs that no rejection rule rejects. Findings come in run
// order, then level, then rule.
std::vector<TFinding> Evaluate(std::vector<TObservation> AValues, TRuleMask AMask,
                               bool AWarningGate);

// --- the rule set of a card ---

enum class TRuleSetKind : std::uint8_t
{
    Patterns, // the eight special-cause patterns, as the program's settings choose them
    Westgard, // the classic multirule
    Custom,   // the analyst's own choice of rules
};

// How the values of linked level cards are put into runs.
enum class TRunMatch : std::uint8_t
{
    SameNumber, // the subgroups of the same number
    Minutes,    // values measured within RunMinutes of the run's first value
};

struct TCardRules
{
    TRuleSetKind Kind = TRuleSetKind::Patterns;
    TRuleMask Custom = ClassicRules;
    bool CustomGate = true;
    // The other level cards of the same method (up to two), by file name.
    QStringList Levels;
    TRunMatch RunMatch = TRunMatch::SameNumber;
    int RunMinutes = 30;

    bool IsWestgard() const { return Kind != TRuleSetKind::Patterns; }
    TRuleMask Mask() const
    {
        return Kind == TRuleSetKind::Westgard ? ClassicRules
               : Kind == TRuleSetKind::Custom ? (Custom & AllRules)
                                              : 0;
    }
    bool Gate() const
    {
        return Kind == TRuleSetKind::Westgard ||
               (Kind == TRuleSetKind::Custom && CustomGate && (Custom & Bit(TRule::W1_2s)));
    }
    bool operator==(const TCardRules &) const = default;
};

inline constexpr int MaxLinkedLevels = 2;
inline constexpr int MaxRunMinutes = 7 * 24 * 60;

// "Правила Вестгарда (1-2s, 1-3s, 2-2s, R-4s, 4-1s, 10x)", "Свой набор: 1-3s, 2-2s",
// "Восемь критериев особых причин".
QString RuleSetText(const TCardRules &ARules);

} // namespace westgard

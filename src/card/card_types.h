#pragma once
// The card's data model: card types, subgroups, the measurement record, the passport and the
// per-subgroup results. Arrays are indexed from 1, as everywhere in the card model.

#include <QString>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

// Fixed-size array indexed 1 … N. Out-of-range access is a programming error (asserted in
// debug builds); readers of outside data bound their counts before they index.
template <typename T, int N> class Array1
{
public:
    static constexpr int Size = N;

    T &operator[](int i)
    {
        Q_ASSERT(i >= 1 && i <= N);
        return m_items[static_cast<std::size_t>(i - 1)];
    }
    const T &operator[](int i) const
    {
        Q_ASSERT(i >= 1 && i <= N);
        return m_items[static_cast<std::size_t>(i - 1)];
    }
    static constexpr int size() { return N; }
    void fill(const T &value) { m_items.fill(value); }
    auto begin() { return m_items.begin(); }
    auto end() { return m_items.end(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }
    bool operator==(const Array1 &) const = default;

private:
    std::array<T, N> m_items{};
};

// Limits of the model.
inline constexpr int MaxSubGroups = 1000;
inline constexpr int MaxMeasures = 6;

// Card type; the code is the number stored in the card file and the index in the card dialog.
enum class TCardType : std::uint8_t
{
    cardttypeX = 0,
    cardttypeR = 1,
    cardttypeS = 2,
    cardttypeRSpirt = 3, // the spirit card (relative ranges, "VodkaReport")
    cardttypeXGas = 4,
    cardttypeXInd = 5, // declared and kept, but offered and computed nowhere
    cardttypeRInd = 6, // declared and kept, but offered and computed nowhere
};

using TSourceArray = Array1<double, MaxMeasures>;
using TSourceFileNames = Array1<QString, MaxMeasures>;
using TSourceFlags = Array1<bool, MaxMeasures>;

// A measured value that is not there (an empty cell: never typed, cleared, or no chromatogram
// gave it). A subgroup missing any of its values takes no part in the calculation.
inline constexpr double NoValue = std::numeric_limits<double>::quiet_NaN();
inline bool IsNoValue(double AValue)
{
    return std::isnan(AValue);
}
// Equal values as the card holds them: two missing values are the same.
inline bool SameValue(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

// One subgroup of the card.
struct TSubGroupData
{
    TSourceArray Source;         // measured values (NoValue: none); the first MeasureCount used
    TSourceArray SourceDateTime; // per value, the chromatogram's date-time; 0 when typed in
    TSourceFileNames SourceFileNames; // per value, the chromatogram's full path; empty when typed
    // Per value: typed, pasted or cleared by the analyst over the value of the chromatogram that
    // stays named, so that no re-read or refill brings the chromatogram's value back unasked;
    // in a folder card also a value typed where no chromatogram is, which refills keep in its
    // cell. (A cleared cell of a folder card is the folder's again: not marked.)
    TSourceFlags SourceByHand;
    bool Exclude = false; // switched off by the analyst
    bool Etalon = false;  // set by Calc in the working copy only
    // Why, by whom and when the subgroup was switched off (the note of the last exclusion).
    // Kept in the card file as extra elements of the subgroup; ExcludeTime 0 means no note.
    QString ExcludeReason;
    QString ExcludeUser;
    double ExcludeTime = 0;
    // The chromatograms the subgroup was switched off for are no longer all of it together (a
    // run dated earlier came, files went): it stays off with its note until the analyst decides.
    bool ExcludeSetChanged = false;

    bool HasExcludeNote() const
    {
        return ExcludeTime != 0 || !ExcludeReason.isEmpty() || ExcludeSetChanged;
    }
    void ClearExcludeNote()
    {
        ExcludeReason.clear();
        ExcludeUser.clear();
        ExcludeTime = 0;
        ExcludeSetChanged = false;
    }

    // Every value of the subgroup's first AMeasures is there.
    bool IsComplete(int AMeasures) const
    {
        for (int j = 1; j <= AMeasures && j <= MaxMeasures; ++j) {
            if (IsNoValue(Source[j]))
                return false;
        }
        return true;
    }
    // Measurement AMeasure holds nothing: no value, no chromatogram, no hand mark.
    void ClearValue(int AMeasure)
    {
        Source[AMeasure] = NoValue;
        SourceDateTime[AMeasure] = 0;
        SourceFileNames[AMeasure].clear();
        SourceByHand[AMeasure] = false;
    }

    bool operator==(const TSubGroupData &o) const
    {
        for (int j = 1; j <= MaxMeasures; ++j) {
            if (!SameValue(Source[j], o.Source[j]))
                return false;
        }
        return SourceDateTime == o.SourceDateTime && SourceFileNames == o.SourceFileNames &&
               SourceByHand == o.SourceByHand && Exclude == o.Exclude && Etalon == o.Etalon &&
               ExcludeReason == o.ExcludeReason && ExcludeUser == o.ExcludeUser &&
               ExcludeTime == o.ExcludeTime && ExcludeSetChanged == o.ExcludeSetChanged;
    }
};

// One card's data.
struct TMeasure
{
    Array1<TSubGroupData, MaxSubGroups> Data;
    // SourceData: the subgroup's running number among those in the calculation (its point),
    // 0 when it is left out (switched off or a value missing). CalcData: the point's subgroup
    // number in the card, the number the analyst sees everywhere.
    Array1<int, MaxSubGroups> SubGroupIndex;
    TCardType CardType = TCardType::cardttypeX;
    int SubGroupCount = 0;
    int SubGroupCountUser = 0;
    int MeasureCount = 0;
    bool StandartYes = false;
    double Standart_X = 0;
    double Standart_R = 0;
    double Standart_S = 0;
    bool RInPercent = false;
    bool StandartWithDiapason = false;
    int StartStandartDiapason = 0;
    int EndStandartDiapason = 0;
};

// Where the card's values come from. The card file keeps the number; a number no entry names is
// kept as read and takes no chromatograms.
enum class TDataInputType : int
{
    ByHand = 0, // typed or pasted, or read from chromatogram files picked one by one
    Folder = 1, // taken from the card's chromatogram folder
};

// Which of the folder's chromatograms the card takes by date (the card file keeps the number).
enum class TChromFilterType : int
{
    All = 0,       // the latest ones, as many as the card holds
    DateRange = 1, // analysed between the start and the end date
    FromStart = 2, // analysed from the start date on
};

// Which chromatograms the card takes by their kind (the card file keeps the number).
enum class TChromKind : int
{
    All = 0,
    Analyses = 1,
    Calibrations = 2,
};

// Passport and data-source settings of the card.
struct TCardPasport
{
    QString CompList;
    QString CompName;
    int CompIndex = 0;
    int ConcIndex = 0;
    QString ConcList;
    QString ChromDir;
    QString Result;
    QString PaspOperator;
    QString PaspLaboratory;
    QString PaspMethod;
    QString PaspParametr;
    QString PaspChangeFactors;
    QString PaspMetrika;
    QString PaspPeriod;
    TDataInputType DataInputType = TDataInputType::ByHand;
    bool SubGroupCountOnChroms = false;
    TChromFilterType ChromFilterType = TChromFilterType::All;
    double DateDiapStart = 0;
    double DateDiapEnd = 0;
    TChromKind XGasCardType = TChromKind::All; // which ones a gas card takes
    bool AutoAddChroms = false;
    bool AutoDeleteChroms = false;
    // XGasCardType chooses the chromatograms of every card type, not only of the gas card. Set
    // for cards made or accepted since the choice is offered for every type; earlier cards of
    // the other types took all chromatograms whatever XGasCardType held, and still do.
    bool ChromTypeForAll = false;

    // How a new or imported card takes its data: typed by hand, the count not following the
    // chromatograms, no date filter, its dates today (card_data_module.cpp).
    void SetInputDefaults();

    // Which chromatograms the card takes.
    TChromKind ChromKind(TCardType ACardType) const
    {
        return ACardType == TCardType::cardttypeXGas || ChromTypeForAll ? XGasCardType
                                                                        : TChromKind::All;
    }

    bool operator==(const TCardPasport &) const = default;
};

// Where a point of the calculation stands against the lines it is judged by. NoValue: there is
// nothing to judge (no such point, a value that is not defined, or no limits computed).
enum class TPointState : std::uint8_t
{
    NoValue,
    Inside,
    WarningAbove,
    WarningBelow,
    ActionAbove,
    ActionBelow,
};

inline bool IsActionState(TPointState AState)
{
    return AState == TPointState::ActionAbove || AState == TPointState::ActionBelow;
}
inline bool IsWarningState(TPointState AState)
{
    return AState == TPointState::WarningAbove || AState == TPointState::WarningBelow;
}
// Beyond a warning or an action limit: the point has a note.
inline bool IsBeyondLimit(TPointState AState)
{
    return IsActionState(AState) || IsWarningState(AState);
}

// Statistics of one subgroup of the working copy.
struct TSubGroupResult
{
    double Calc_Average = 0;
    double Calc_StdDev = 0;
    double Calc_Diapason = 0;
    double Calc_DiapasonPer = 0;
    double Calc_DiapasonPerSqr = 0;
};

using TResultData = Array1<TSubGroupResult, MaxSubGroups>;

#pragma once
// The card of the card module as plain inputs of the uncertainty computation (uncertainty.h),
// the pair card read from its file, and the texts the window, the report and the command-line
// tool share. Reads the card and nothing else of the card module.

#include "card/uncertainty.h"

#include <QLocale>

class TCardDataModule;
struct TCardPasport;
struct TMeasure;

namespace uncertainty {

// The card's subgroups (1 … SubGroupCount) with their first MeasureCount values, the earliest
// date of each and the analyst's switch.
TCardValues CardValuesOf(const TMeasure &card, const TCardPasport &pasp);

// The pair card's file: as given when absolute, else in the folder of the card's file.
QString ResolvePairCard(const QString &pairCard, const QString &cardFileName);
// The name to store for a pair card chosen by the analyst: its full name, as the card keeps its
// chromatogram folder (a relative name written by hand into a card file is read against the
// card's folder when the card is opened, and kept full from then on), so that "Сохранить как"
// into another folder still finds it.
QString StoredPairCardName(const QString &chosenFile);
// Reads a card file (never writes anything); false with the program's message.
bool ReadCardValues(const QString &fileName, TCardValues *values, QString *error);

// Everything shown of the card's uncertainty.
struct TEvaluation
{
    TCardValues Card;
    TRwStats Rw;
    // The repeatability of duplicates taken from the pair card (when one is chosen and read).
    std::optional<TRepeatStats> PairRepeat;
    QString PairCardFile; // resolved; empty when none is chosen
    bool PairCardRead = false;
    QString PairCardError;
    QString PairComponent;
    TResult Result;
};

// The card's uncertainty as its entries ask. The pair card is read from its file only when the
// entries use it.
TEvaluation Evaluate(const TCardDataModule &card);
// The same for plain inputs (the pair card given, or none).
TEvaluation Evaluate(const TCardValues &card, const TUncertaintyInput &input,
                     const std::optional<TCardValues> &pairCard);

// ---- texts ----

// What u(Rw) means for a card of that type.
QString CardTypeMeaning(TCardType type);
// "подгруппы 1–12, 14–30 (29 из 30); выключены: 13; с пропущенными значениями: 2"
QString UsedSubGroupsText(const TRwStats &rw, int total);
// "12.03.2024 – 20.09.2024 (193 дня)" or "без дат"
QString PeriodSpanText(double first, double last, const QLocale &dateLocale);
// The chosen period: "все подгруппы", "подгруппы 5–30", "даты 01.02.2024 – 31.03.2024".
QString PeriodChoiceText(const TUncertaintyInput &input, const QLocale &dateLocale);
// A percentage with two decimals and the given separator.
QString PercentText(double value, const QString &separator);

// A row of the tables the window, the report and the tool show: a label, the absolute figure
// (the card's number format), the relative one (%) and the share of u_c² (%); a text row has
// only Value.
struct TTextRow
{
    QString Label;
    QString Value;
    QString Relative;
    QString Share;
};
// The control values: period, subgroups, counts, mean, the spreads.
std::vector<TTextRow> ControlRows(const TEvaluation &e, const TCardDataModule &card);
// The uncertainty budget: u(Rw), its parts, the bias parts, u(bias), u_c and U.
std::vector<TTextRow> BudgetRows(const TEvaluation &e, const TCardDataModule &card);

} // namespace uncertainty

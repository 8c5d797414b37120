#pragma once
// The program's own settings, apart from any card: number format, what happens at start, the
// files and folders used last, the switches of the parameters dialog, the recent cards and the
// overview's sources. Read from the settings store once at start and written back at the end.

#include <QString>
#include <QStringList>

class SettingsStore;

struct TProgramSettings
{
    int FloatFormat = 2;
    // At start: 0 nothing, 1 the last card file, 2 the open dialog, 3 the new-card dialog.
    int StartAction = 1;
    QString LastCardFileName;
    QString LastChromFileName;
    QString LastChromDir;
    int ColumnWidth = 0;
    bool AutoReload = false;
    bool AutoCalc = false;
    // "Проверять критерии особых причин" and which of the eight (bit N − 1 for criterion N);
    // off by default (special_causes.h).
    bool CheckSpecialCauses = false;
    int SpecialCauseMask = 0xFF;
    // "Недавние карты": the last card files opened or saved, newest first (at most
    // MaxRecentCards), kept in the settings store as "RecentCards", one name per line.
    static constexpr int MaxRecentCards = 8;
    QStringList RecentCards;
    // Whether switching a subgroup off asks for a reason ("AskExcludeReason", on by default).
    bool AskExcludeReason = true;
    // The analyst's name the history records beside the login name ("AnalystName"; empty by
    // default: the login name alone).
    QString AnalystName;
    // "Обзор карт": the card files and folders it looks over ("OverviewSources", one per line).
    QStringList OverviewSources;
    // Whether the program opens "Обзор карт" when it starts ("OverviewAtStart", off by default).
    bool OverviewAtStart = false;
    // True when the settings store held no program settings before this run (first start).
    bool FirstStart = false;

    void AddRecentCard(const QString &AFileName);

    // Reads the settings; a value missing from the store is written with its default. Returns
    // the message for values of the wrong type (they keep their defaults), empty when all read.
    QString Read(SettingsStore &AStore);
    void Write(SettingsStore &AStore) const;
};

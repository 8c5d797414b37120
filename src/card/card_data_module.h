#pragma once
// The card data module: the one current card, the results of its last calculation, the program
// settings (program_settings.h) and the chromatogram lists. Every other part of the program reaches
// the card here.
//
// The operations are spread over several source files by responsibility:
//   card_data_module.cpp  creation, defaults, type names, numbering, hints, titles
//   card_format.cpp       FormatValue, SafeStrToFloat
//   card_calc.cpp         Calc, PointState and GetPrim with the factor tables
//   card_file.cpp         the XML card file
//   card_import_v1.cpp    the old binary card file
//   card_chrom_values.cpp GetComponentConc, GetConcName
//   card_chrom_select.cpp the chromatogram lists, folder filling, AutoLoad

#include "card/card_history.h"
#include "card/card_rules.h"
#include "card/card_stages.h"
#include "card/card_types.h"
#include "card/folder_changes.h"
#include "card/program_settings.h"
#include "card/uncertainty.h"
#include "card/westgard.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class SettingsStore;
class TChromModule;

// One row of a chromatogram list ("FileName", "DateTime", "Enabled", "Conc", "Number").
struct TChromFileRow
{
    QString FileName;
    double DateTime = 0;
    bool Enabled = false;
    double Conc = 0;
    int Number = 0;
};

// What the last fill of the card from its folder (LoadSourceFromDirectory) did, for the window
// and the command-line tool; the messages say the same in words.
struct TFolderFillReport
{
    bool Filled = false; // the card took the folder's chromatograms
    int Chroms = 0;    // chromatograms the card takes (type, dates), with or without the component
    int WithValue = 0; // of them, those holding a value of the component
    // Subgroups of the card with a run that holds no value of the component: left out of the
    // calculation.
    QList<int> WithoutValue;
    // Subgroups at the end that the folder's runs did not reach (yet): not complete.
    int Waiting = 0;
    // Switched-off subgroups whose chromatograms are no longer together, and the analyst's
    // values (switched-off subgroups, hand values) that left the card with their chromatograms:
    // work of the analyst's that the fill changed, so the card is marked changed.
    int ExclusionsChanged = 0;
    int HandValuesLeft = 0;
    bool AnalystWorkChanged() const { return ExclusionsChanged > 0 || HandValuesLeft > 0; }
};

class TCardDataModule
{
public:
    // Runs DataModuleCreate. Without a store the user's own settings store is used; tests pass
    // a store of their own so that they never touch the user's settings.
    explicit TCardDataModule(std::unique_ptr<SettingsStore> reg = nullptr);
    // Runs DataModuleDestroy (writes the settings back).
    ~TCardDataModule();
    TCardDataModule(const TCardDataModule &) = delete;
    TCardDataModule &operator=(const TCardDataModule &) = delete;

    // --- the card model ---
    void SetCardDefault();
    // Subgroup slots AFirst … 1000 hold nothing: no values, no chromatograms, no exclusion.
    void ClearSubGroups(int AFirst);
    // Subgroups beyond SubGroupCount and measurements beyond MeasureCount hold nothing, so
    // that nothing old comes back when the card grows.
    void ClearBeyondSize();
    // A new card: the defaults, every subgroup empty, the passport and sources blank.
    void ResetCard();
    static QString DecodeCardType(TCardType ACardType);
    static TCardType ConvertCardType(int ACardType);
    static int ConvertCardTypeBack(TCardType ACardType);
    void FillSubGroupIndex();
    QString FormatValue(double AValue) const;
    double SafeStrToFloat(const QString &AFloatString) const;
    QString GetNameDate(int ACol, int ARow) const;
    QString GetPaspParametrString() const;
    // Switches subgroup ASubGroup off or on and renumbers. Switching off notes the reason (may
    // be empty), the user name of the operating system and the time; switching on drops the note.
    void SetSubGroupExclude(int ASubGroup, bool AExclude, const QString &AReason = {});
    // The note of an excluded subgroup as one line for tips and reports ("Выключена …"); empty
    // when the subgroup is on or has no note.
    QString ExcludeNoteText(int ASubGroup) const;
    static constexpr qsizetype MaxNoteReasonShown = 1000; // longer texts end in "…"
    static constexpr qsizetype MaxNoteUserShown = 100;
    // The login name of the user running the program; "?" when the system gives none.
    static QString OsUserName();

    // --- statistics ---
    void Calc();
    // Where point ASubGroup of the last calculation stands against its limits (its stage's,
    // or the card's). Colours, the overview and every reader of a verdict take this.
    TPointState PointState(int ASubGroup) const;
    // The words of a state ("Выше предела действия" …; empty inside or without a value): the
    // one place they are made.
    static QString PointStateText(TPointState AState);
    // The note of point ASubGroup: PointStateText(PointState(ASubGroup)).
    QString GetPrim(int ASubGroup) const;

    // --- card files ---
    // Both return false on failure and leave a readable reason in *AError (the load message
    // starts with "Ошибка при загрузке файла карты " and the file name).
    bool SaveXMLFile(const QString &AFileName, QString *AError = nullptr);
    bool LoadXMLFile(const QString &AFileName, QString *AError = nullptr);
    // A relative chromatogram folder of a card file, resolved against the card file's folder.
    static QString ResolveChromDir(const QString &AChromDir, const QString &ACardFileName);
    bool LoadXMLFromBytes(const QByteArray &ABytes, const QString &AFileName,
                          QString *AError = nullptr);
    // The card as a file; the history goes with it as it stands (no save record is added).
    QByteArray SaveXMLToBytes() const;
    // The digest of the card's content (the card file without its history) as it stands, or
    // with these parts in place of the card's own; the history's records carry it.
    QByteArray ContentDigestNow() const;
    QByteArray ContentDigestOf(const TMeasure &ASource, const TCardPasport &APasp,
                               const stages::TCardStages &AStages,
                               const westgard::TCardRules &ARules) const;
    // Import of the earlier binary card format (*.crd).
    bool ImportOldCardFile(const QString &AFileName, QString *AError = nullptr);
    bool ImportOldCardFromBytes(const QByteArray &ABytes, QString *AError = nullptr);

    // --- the change history (card_history.h) ---
    // Every edit, save, undo and finding of the card, kept in its file. Read with the card and
    // checked: a card changed outside the program gets a finding record and HistoryVerdict
    // says what was found (the window warns, the overview and the tool report it).
    cardhistory::THistory History;
    cardhistory::TVerdict HistoryVerdict;
    // Adds a record by the user running the program (and AnalystName), with the digest of the
    // card's content after it (ContentDigestNow when none is given).
    void AddHistory(cardhistory::TRecord ARecord, const QByteArray &AContentDigest = {});
    // A new card, or an imported one: its history starts with that record.
    void StartHistory(cardhistory::TKind AKind, const QString &AFileName = {});

    // --- settings ---
    // Returns an empty text, or the message of a value stored with the wrong type.
    QString ReadProgramSettings();
    void WriteProgramSettings();
    SettingsStore *settingsStore() const { return Reg.get(); }

    // --- chromatogram values ---
    void setChromModule(TChromModule *AChrom) { Chrom = AChrom; }
    TChromModule *chromModule() const { return Chrom; }
    double GetComponentConc(const QString &ACompName, int AConcIndex) const;
    QString GetConcName() const;

    // --- chromatogram selection (card_chrom_select.cpp) ---
    // The names (without folder) of a folder's "*.chr*" entries, one per line.
    QString GetChromFileList(const QString &AChromDir) const;
    // The folder's chromatogram entries (as the card takes them) with their sizes and times, as
    // one text: equal while nothing came, went or was rewritten; "-" for no folder.
    static QString ChromFolderStamp(const QString &AChromDir);
    void LoadChromList(const QString &AChromDir, const QString &ACompName, int AConcIndex);
    void LoadSourceFromDirectory();
    void LoadChromListManual(const QStringList &AFileList, const QString &ACompName,
                             int AConcIndex);
    // Reads the card's chromatograms again. A value typed over its chromatogram's is counted
    // (Count: nothing changes), kept (Keep) or replaced (Replace); the answer is how many such
    // values the chromatograms would change. Values without a chromatogram are never touched,
    // and a chromatogram that cannot give its value leaves the card's value (and is named).
    enum class TReloadByHand
    {
        Count,
        Keep,
        Replace
    };
    int ReloadChromListManual(const QString &ACompName, int AConcIndex,
                              TReloadByHand AByHand = TReloadByHand::Keep);
    // Lists the watched folder and, for a card that deletes surplus chromatograms, deletes the
    // runs the card takes (its type, dates and component) that are older than the subgroups it
    // keeps; a file the card still holds is deleted by the fill that follows once it has left.
    void LoadChromListAuto(const QString &AChromDir);
    TFolderFillReport LastFolderFill;
    // The folder test of automatic input: true when the watched folder's settled content
    // changed since the last look (a file still being written waits alone until it settles).
    bool AutoLoad();
    // The next folder test reads the folder whatever it holds: a card was opened or set up.
    void ForgetFolderLook();
    // Called between the files of a long read with the files done and their total; the
    // window may show progress and process events here.
    std::function<void(int done, int total)> ChromProgress;
    // The clock that tells files still being written (milliseconds since the epoch); unset:
    // the system clock. Tests set their own.
    std::function<qint64()> ChromClock;
    // Chromatogram files actually read since creation (reads answered from memory not counted).
    int ChromFileReads = 0;
    // Where the folder test learns what changed in the watched folder; without one (or for a
    // folder it cannot watch) every file is looked at at every test. The window sets one.
    std::unique_ptr<TFolderChanges> FolderChanges;
    // With notices, the whole folder is still looked at this often, for what a notice can miss.
    qint64 FolderFullLookMSecs = 60000;
    // Looks at every file of the folder (folder tests, and readings that listed it again), since
    // creation.
    int ChromFolderLooks = 0;

    // --- state (names as the rest of the program knows them) ---
    bool AutoLoadRefresh = false;
    bool CardIsAccept = false;
    // The card follows its folder but the last fill found too few chromatograms (CardIsAccept
    // was taken back): the folder is still watched, and a fill with enough takes the card again.
    bool WaitingForChroms = false;
    bool CardIsLoaded = false;

    TResultData ResultData;
    double O_StdDev = 0;
    double GlobalAverage = 0;
    double GlobalDiapason = 0;
    double GlobalDiapasonPer = 0;
    double GlobalDiapasonPerSqr = 0;
    double SummaDiapason = 0;
    double SummaDiapasonPer = 0;
    double SummaDiapasonPerSqr = 0;
    double GlobalStdDev = 0;
    double RGlobalStdDev = 0;
    double RGlobalStdDevPer = 0;
    double XGlobalStdDev = 0;
    double XGlobalStdDevOtn = 0;
    double CL = 0;
    // Set by Calc when it computed no limits and why (a standard range without any subgroup of
    // the card in it); empty otherwise. No point is then noted as beyond a limit.
    QString CalcMessage;
    double UCL = 0;
    double LCL = 0;
    double UCL_P = 0;
    double LCL_P = 0;
    double A1Zone = 0;
    double B1Zone = 0;
    double C1Zone = 0;
    double A2Zone = 0;
    double B2Zone = 0;
    double C2Zone = 0;
    TSourceArray GlobalMeasureX;

    TMeasure SourceData;
    TMeasure CalcData;
    TCardPasport PaspData;
    // The analyst's uncertainty entries and chosen period (uncertainty.h), kept in the card file.
    uncertainty::TUncertaintyInput Uncertainty;
    // Reference periods with held limits, stage by stage (card_stages.h), kept in the card file;
    // none: the limits of the whole card, as always.
    stages::TCardStages Stages;
    // What Calc made of them: each stage's limits and each point's stage; empty without stages.
    stages::TStageResult StageResult;
    // The rules the card is judged by and its linked level cards (westgard.h), kept in the card
    // file; by default the eight special-cause patterns of the settings.
    westgard::TCardRules Rules;
    // The series of the linked level cards as last read (cardrules::TLevelReader; the window and
    // the tool read them, Calc never reads a file) and what the reading said.
    std::vector<cardrules::TLevelSeries> LinkedLevels;
    QStringList LinkedMessages;
    // What the card's Westgard rules found at the last Calc (empty for the eight patterns).
    cardrules::TRuleResult RuleResult;
    // The lines point k of the last calculation is judged against: its stage's, or the card's.
    stages::TLimitSet LimitsAt(int k) const;

    // The program's settings, read from Reg at creation and written back at destruction.
    TProgramSettings Settings;

    QString ErrorMessagesList;
    // Entries of the folder the last folder read could not take ("path: reason"): damaged or
    // incomplete chromatograms, folders, pipes, files that cannot be opened. The messages name
    // each settled one once; this list names them all, every read.
    QStringList SkippedChromFiles;
    QString OldFileList;
    // The message of the settings reading at creation, empty when all went well.
    QString SettingsReadError;

    std::vector<TChromFileRow> ChromFileNameData;
    std::vector<TChromFileRow> ChromFileAuto;

    // Number symbols used by FormatValue and SafeStrToFloat: the user's locale, read once at
    // start; tests set a locale of their own.
    QLocale FormatLocale = QLocale::system();
    // Dates and times are written in the language of the program's windows, whatever the
    // system's locale is.
    QLocale DateLocale = QLocale(QLocale::Russian, QLocale::Russia);

private:
    // The card file up to the history: the root's start, HEADER and the program's additions.
    QByteArray ContentBytes(const TMeasure &ASource, const TCardPasport &APasp,
                            const stages::TCardStages &AStages, const westgard::TCardRules &ARules,
                            const QString &ASeparator) const;
    void DataModuleCreate();
    void DataModuleDestroy();
    // Steps of Calc (card_calc.cpp).
    void CalcXGlobalStdDev(int AIncludedCount);
    void CalcRGlobalStdDev();
    void CalcSpirtStdDev(); // the spirit card's σ from the relative ranges
    void CalcLimits();
    void ApplyStages(); // the stages' limits over the card's (card_stages.cpp)

    std::unique_ptr<SettingsStore> Reg;
    TChromModule *Chrom = nullptr;

    // What the chromatogram selection keeps between reads (card_chrom_select.cpp).
    struct TChromSelectState;
    struct TChromSelectStateDeleter
    {
        void operator()(TChromSelectState *AState) const;
    };
    std::unique_ptr<TChromSelectState, TChromSelectStateDeleter> m_chromSelect;
    TChromSelectState &ChromSelect();
};

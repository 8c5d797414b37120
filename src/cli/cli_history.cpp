// shewhart-cli history CARD [--json]: the card's change history, newest last, and whether it
// agrees with the card; shewhart-cli verify CARD…: the check alone, for many cards. Both read
// only: the finding record the reading adds in memory is not shown as one of the file's.

#include "card/card_history.h"
#include "cli/cli_common.h"

#include <QDateTime>

namespace {

using cardhistory::TRecord;

// The records as the file holds them (without the finding the reading added).
std::vector<TRecord> storedRecords(const TCardDataModule &card)
{
    std::vector<TRecord> records = card.History.Records;
    // A failed verdict means the reading appended a finding record as the last entry, so it is
    // dropped. An intact history is returned whole.
    if (!card.HistoryVerdict.Intact && !records.empty())
        records.pop_back();
    return records;
}

QByteArray recordJson(int number, const TRecord &r)
{
    // Time is stored as seconds since the epoch and written here as ISO text in UTC, while the
    // table shows local time. Digest is written as hex.
    return cli::JsonObject()
        .integer("Number", number)
        .string("Time", QDateTime::fromSecsSinceEpoch(r.Time, Qt::UTC).toString(Qt::ISODate))
        .string("User", r.User)
        .string("Analyst", r.Analyst)
        .integer("Kind", r.Kind)
        .string("KindName", cardhistory::KindText(r.Kind))
        .string("SubGroups", r.SubGroups)
        .integer("Position", r.Position)
        .string("Old", r.Old)
        .string("New", r.New)
        .string("Reason", r.Reason)
        .string("Note", r.Note)
        .string("Digest", QString::fromLatin1(r.Digest.toHex()))
        .toJson();
}

int runHistory(const QStringList &args)
{
    cli::ParsedArguments parsed;
    int status = cli::ExitOk;
    // history takes exactly one card and only the --json flag.
    if (!cli::parseArguments(QStringLiteral("history"), args, 1, {QStringLiteral("--json")}, {},
                             &parsed, &status))
        return status;
    QString error;
    const std::unique_ptr<cli::Module> module =
        cli::Module::openCard(parsed.positionals.first(), &error);
    if (!module)
        return cli::fileError(error);
    const TCardDataModule &card = module->card();
    const std::vector<TRecord> records = storedRecords(card);
    const cardhistory::TVerdict &v = card.HistoryVerdict;
    if (parsed.has(QStringLiteral("--json"))) {
        QByteArray list = "[";
        for (std::size_t k = 0; k < records.size(); ++k) {
            list += k > 0 ? ",\n    " : "\n    ";
            // Records are numbered from 1, as in the text table.
            list += recordJson(static_cast<int>(k) + 1, records[k]);
        }
        // The array is indented to nest under "Records" in the object written below with
        // toJson(true).
        list += records.empty() ? "]" : "\n  ]";
        cli::out() << cli::JsonObject()
                          .string("File", parsed.positionals.first())
                          .boolean("Intact", v.Intact)
                          .raw("AfterRecord", v.Intact ? QByteArrayLiteral("null")
                                                       : QByteArray::number(v.AfterRecord))
                          .raw("BrokenRecord", v.Intact ? QByteArrayLiteral("null")
                                                        : QByteArray::number(v.BrokenRecord))
                          .string("Message", v.Message)
                          .string("Detail", v.Detail)
                          .raw("Records", list)
                          .toJson(true)
                   << '\n';
    } else {
        QList<QStringList> rows{{QStringLiteral("№"), QStringLiteral("Время"),
                                 QStringLiteral("Кто"), QStringLiteral("Что"),
                                 QStringLiteral("Подгр."), QStringLiteral("Изм."),
                                 QStringLiteral("Было → стало"), QStringLiteral("Причина")}};
        for (std::size_t k = 0; k < records.size(); ++k) {
            const TRecord &r = records[k];
            QString who = r.User;
            if (!r.Analyst.isEmpty())
                who += QStringLiteral(" (") + r.Analyst + QLatin1Char(')');
            QString what = cardhistory::KindText(r.Kind);
            if (!r.Note.isEmpty())
                what += QStringLiteral(": ") + r.Note;
            // The change column is blank only when both sides are empty. simplified() below folds
            // line breaks so each record stays on one table row.
            const QString change = r.Old.isEmpty() && r.New.isEmpty()
                                       ? QString()
                                       : r.Old + QStringLiteral(" → ") + r.New;
            rows << QStringList{QString::number(k + 1),
                                cardhistory::LocalTimeText(r.Time),
                                who,
                                what,
                                r.SubGroups,
                                r.Position > 0 ? QString::number(r.Position) : QString(),
                                change.simplified(),
                                r.Reason.simplified()};
        }
        // An empty history still goes on to the verdict check below.
        if (records.empty())
            cli::out() << QStringLiteral("История изменений пуста (карта записана без неё).")
                       << '\n';
        else
            cli::out() << cli::textTable(rows);
        if (!v.Intact)
            cli::out() << v.Message << ". " << v.Detail << '\n';
    }
    cli::out().flush();
    // Exit status 3 only for a failed verdict; an intact empty history exits 0.
    return v.Intact ? cli::ExitOk : cli::ExitAttention;
}

int runVerify(const QStringList &args)
{
    // verify takes any number of cards, which parseArguments' fixed positional count cannot
    // express, so the arguments are split here.
    QStringList cards;
    bool onlyPositionals = false;
    for (const QString &arg : args) {
        if (!onlyPositionals && arg == QLatin1String("--"))
            onlyPositionals = true;
        else if (!onlyPositionals && arg.startsWith(QLatin1Char('-')) && arg.size() > 1)
            return cli::usageError(QStringLiteral("verify: неизвестный параметр %1").arg(arg));
        else
            cards << arg;
    }
    if (cards.isEmpty())
        return cli::usageError(QStringLiteral("verify: не указаны карты"));
    bool unreadable = false;
    bool changed = false;
    // An unreadable card is reported and skipped; the cards after it are still checked.
    for (const QString &file : std::as_const(cards)) {
        QString error;
        const std::unique_ptr<cli::Module> module = cli::Module::openCard(file, &error);
        if (!module) {
            unreadable = true;
            cli::err() << error << '\n';
            continue;
        }
        const TCardDataModule &card = module->card();
        const cardhistory::TVerdict &v = card.HistoryVerdict;
        const std::size_t count = storedRecords(card).size();
        if (!v.Intact) {
            changed = true;
            cli::out() << file << ": " << v.Message << ". " << v.Detail << '\n';
        } else if (count == 0) {
            cli::out() << file << QStringLiteral(": истории изменений нет") << '\n';
        } else {
            cli::out()
                << file
                << QStringLiteral(": не изменена вне программы (записей истории: %1)").arg(count)
                << '\n';
        }
    }
    cli::out().flush();
    cli::err().flush();
    // Unreadable files outrank changed ones: any file error gives 2, even when other cards were
    // changed.
    if (unreadable)
        return cli::ExitFileError;
    return changed ? cli::ExitAttention : cli::ExitOk;
}

// Orders 60 and 61 place history and verify next to each other in the usage text.
const cli::CommandRegistration historyRegistration({
    QStringLiteral("history"),
    QStringLiteral("CARD.crd2 [--json]"),
    QStringLiteral("история изменений карты; код 3, если карта изменена вне программы"),
    60,
    runHistory,
    {},
});

const cli::CommandRegistration verifyRegistration({
    QStringLiteral("verify"),
    QStringLiteral("CARD.crd2…"),
    QStringLiteral("проверка карт по их истории изменений: код 0 — не изменены, 3 — изменены "
                   "вне программы, 2 — карта не читается"),
    61,
    runVerify,
    {},
});

} // namespace

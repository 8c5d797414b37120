/*
 * Shared plumbing for the command-line subcommands. Each subcommand file constructs a static
 * CommandRegistration, which appends its Command to a function-local table; commands() returns a
 * copy sorted by order, and usageText() reads that copy. parseArguments fills a ParsedArguments,
 * and on a wrong call it prints the usage to standard error and leaves ExitUsage in *exitCode.
 * Module wraps a card data module over in-memory settings, seeded only with FloatFormat, which is
 * read without writing from the user's stored settings. The remaining helpers format output:
 * aligned text tables, and a JSON object that keeps its members in the order they were added and
 * escapes strings itself.
 */
#include "cli/cli_common.h"

#include "card/memory_settings_store.h"
#include "card/settings_store.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace cli {

namespace {

// The table is a function-local static so it is built on first use. Registrations run from the
// static initializers of other files, and a namespace-scope vector could still be unconstructed
// when they run.
std::vector<Command> &registry()
{
    static std::vector<Command> table;
    return table;
}

const QString kProgram = QStringLiteral("shewhart-cli");

} // namespace

CommandRegistration::CommandRegistration(Command command)
{
    registry().push_back(std::move(command));
}

std::vector<Command> commands()
{
    // Sorting a copy leaves the table in registration order. The sort is stable, so commands with
    // equal order keep their registration order.
    std::vector<Command> sorted = registry();
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Command &a, const Command &b) { return a.order < b.order; });
    return sorted;
}

QTextStream &out()
{
    // One buffered stream per process for each of stdout and stderr, so callers flush before
    // exiting or returning.
    static QTextStream stream(stdout);
    return stream;
}

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

QString usageText()
{
    QString text = QStringLiteral("Использование:\n");
    for (const Command &command : commands()) {
        text += QStringLiteral("  %1 %2 %3\n      %4\n")
                    .arg(kProgram, command.name, command.arguments, command.description);
    }
    // The generic options always come after every registered command, whatever the commands' order
    // values.
    text += QStringLiteral("  %1 --help | --version | -v\n").arg(kProgram);
    text += QStringLiteral("Коды завершения: 0 — успешно, 1 — неверный вызов, 2 — файл не удалось "
                           "прочитать или записать, 3 — карта требует внимания (status) или её "
                           "границы не рассчитаны (calc, report).\n");
    return text;
}

int usageError(const QString &problem)
{
    // An empty problem prints only the usage.
    if (!problem.isEmpty())
        err() << problem << '\n';
    err() << usageText();
    err().flush();
    return ExitUsage;
}

int fileError(const QString &message)
{
    err() << message << '\n';
    err().flush();
    return ExitFileError;
}

QString ParsedArguments::value(const QString &name) const
{
    // The first value given for a name wins, so "--dir a --dir b" yields "a". An absent option
    // also yields an empty string; has() tells absent from given-but-empty.
    for (const auto &[key, text] : values) {
        if (key == name)
            return text;
    }
    return {};
}

bool ParsedArguments::has(const QString &name) const
{
    return flags.contains(name) || std::any_of(values.begin(), values.end(),
                                               [&](const auto &v) { return v.first == name; });
}

QStringList outputOptionNames()
{
    return {QStringLiteral("-o"), QStringLiteral("--output")};
}

bool isOutputOption(const QString &arg)
{
    return outputOptionNames().contains(arg);
}

QString outputOption(const ParsedArguments &parsed)
{
    // -o is checked before --output, so when both are given -o's file is used. An empty value
    // counts as not given.
    for (const QString &name : outputOptionNames()) {
        const QString file = parsed.value(name);
        if (!file.isEmpty())
            return file;
    }
    return {};
}

bool parseArguments(const QString &command, const QStringList &args, int positionals,
                    const QStringList &flagNames, const QStringList &valueNames,
                    ParsedArguments *parsed, int *exitCode)
{
    // Every failure path reports "command: problem" through usageError, which stores ExitUsage.
    const auto wrong = [&](const QString &problem) {
        *exitCode = usageError(QStringLiteral("%1: %2").arg(command, problem));
        return false;
    };
    bool onlyPositionals = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        // A lone "-" and any argument not starting with '-' are positionals. After "--" every
        // argument is one, even "--json".
        if (onlyPositionals || arg == QLatin1String("-") || !arg.startsWith(QLatin1Char('-'))) {
            parsed->positionals << arg;
            continue;
        }
        if (arg == QLatin1String("--")) {
            onlyPositionals = true;
            continue;
        }
        QString name = arg;
        QString value;
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        // Only long options are split at '='. "-o=FILE" is looked up whole and so ends as an
        // unknown option.
        const bool inlineValue = arg.startsWith(QLatin1String("--")) && eq > 0;
        if (inlineValue) {
            name = arg.left(eq);
            value = arg.mid(eq + 1);
        }
        if (flagNames.contains(name)) {
            if (inlineValue)
                return wrong(QStringLiteral("параметр %1 не принимает значения").arg(name));
            // A flag given twice is appended twice; has() only asks whether it is present.
            parsed->flags << name;
        } else if (valueNames.contains(name)) {
            if (!inlineValue) {
                // The next argument is taken as the value even when it starts with '-', so "-o
                // --json" makes "--json" the output file.
                if (i + 1 >= args.size())
                    return wrong(QStringLiteral("после %1 нужно значение").arg(name));
                value = args.at(++i);
            }
            parsed->values.emplace_back(name, value);
        } else {
            return wrong(QStringLiteral("неизвестный параметр %1").arg(arg));
        }
    }
    // The count is checked after all options are parsed, so positionals may sit between options.
    // With positionals 1 and arguments "a b", the message reads "лишние аргументы: b".
    if (parsed->positionals.size() != positionals) {
        return wrong(parsed->positionals.size() < positionals
                         ? QStringLiteral("не хватает аргументов")
                         : QStringLiteral("лишние аргументы: %1")
                               .arg(parsed->positionals.mid(positionals).join(QLatin1Char(' '))));
    }
    return true;
}

std::unique_ptr<Module> Module::create(QString *)
{
    std::unique_ptr<Module> module(new Module);
    // The card gets a MemorySettingsStore, so nothing the run changes reaches the user's settings.
    // FloatFormat is copied in from the user's stored value.
    module->m_card = std::make_unique<TCardDataModule>(std::make_unique<MemorySettingsStore>());
    module->m_card->Settings.FloatFormat = userFloatFormat();
    return module;
}

std::unique_ptr<Module> Module::openCard(const QString &fileName, QString *error)
{
    std::unique_ptr<Module> module = create(error);
    // When loading fails the module is dropped, and *error holds the reason LoadXMLFile gave.
    if (!module || !module->m_card->LoadXMLFile(fileName, error))
        return nullptr;
    TCardDataModule &card = *module->m_card;
    // The card is marked accepted and loaded, and FillSubGroupIndex runs after the load so the
    // subgroup numbering matches the data just read.
    card.CardIsAccept = true;
    card.CardIsLoaded = true;
    card.FillSubGroupIndex();
    return module;
}

Module::~Module() = default;

int userFloatFormat()
{
    constexpr int fallback = 2;
    // Only read: nothing is written, so that CloseKey's sync leaves the store as it was.
    SettingsStore store(ProgramSettingsKey());
    if (!store.OpenKey(false))
        return fallback;
    const QString name = QStringLiteral("FloatFormat");
    bool ok = false;
    // When the value is missing, ok stays false, so the check below returns the fallback.
    const int value = store.ValueExists(name) ? store.ReadInteger(name, &ok) : fallback;
    store.CloseKey();
    // Codes from -1 to 10 are kept; for example 12, or a value that is not an integer, gives 2.
    if (!ok || value < -1 || value > 10)
        return fallback;
    return value;
}

QString textTable(const QList<QStringList> &rows)
{
    // widths grows to the longest row, so ragged rows are fine; each column takes its widest cell.
    QList<qsizetype> widths;
    for (const QStringList &row : rows) {
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (widths.size() <= c)
                widths.append(0);
            widths[c] = std::max(widths[c], row.at(c).size());
        }
    }
    QString text;
    for (const QStringList &row : rows) {
        QString line;
        for (qsizetype c = 0; c < row.size(); ++c) {
            const bool last = c + 1 == row.size();
            // Every cell but the row's last is padded to its column width plus two spaces. With a
            // width of 2, "ab" followed by "x" gives "ab  x".
            line += last ? row.at(c) : row.at(c).leftJustified(widths.at(c) + 2);
        }
        // This strips the padding left when a row's last cells are empty.
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        text += line + QLatin1Char('\n');
    }
    return text;
}

QByteArray jsonNumber(double value)
{
    // NaN and the infinities have no JSON number form, so they are written as null.
    if (!std::isfinite(value))
        return QByteArrayLiteral("null");
    // Writes the shortest text that reads back as the same double, so 0.1 gives "0.1".
    return QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
}

QByteArray jsonString(const QString &text)
{
    QByteArray json = "\"";
    const QByteArray utf8 = text.toUtf8();
    // The loop walks UTF-8 bytes. Bytes of multi-byte characters are 0x80 or above as unsigned, so
    // they are copied unchanged and the characters pass through whole.
    for (const char c : utf8) {
        switch (c) {
        case '"':
            json += "\\\"";
            break;
        case '\\':
            json += "\\\\";
            break;
        case '\n':
            json += "\\n";
            break;
        case '\r':
            json += "\\r";
            break;
        case '\t':
            json += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
                json += buf;
            } else {
                json += c;
            }
        }
    }
    return json + '"';
}

JsonObject &JsonObject::number(const char *key, double value)
{
    return raw(key, jsonNumber(value));
}

JsonObject &JsonObject::integer(const char *key, qint64 value)
{
    return raw(key, QByteArray::number(value));
}

JsonObject &JsonObject::boolean(const char *key, bool value)
{
    return raw(key, value ? QByteArrayLiteral("true") : QByteArrayLiteral("false"));
}

JsonObject &JsonObject::string(const char *key, const QString &value)
{
    return raw(key, jsonString(value));
}

JsonObject &JsonObject::raw(const char *key, const QByteArray &json)
{
    // Keys are escaped like string values. A repeated key is not merged; it is written twice, in
    // order.
    m_members.emplace_back(jsonString(QString::fromUtf8(key)), json);
    return *this;
}

// On one line the result looks like {"a": 1, "b": 2}. Multiline puts each member on its own line
// after the pad, with the closing brace at column zero. An empty object is "{}" either way.
QByteArray JsonObject::toJson(bool multiline, int indent) const
{
    const QByteArray pad(indent, ' ');
    QByteArray json = "{";
    for (std::size_t i = 0; i < m_members.size(); ++i) {
        if (i > 0)
            json += multiline ? "," : ", ";
        if (multiline)
            json += '\n' + pad;
        json += m_members[i].first + ": " + m_members[i].second;
    }
    if (multiline && !m_members.empty())
        json += '\n';
    return json + '}';
}

} // namespace cli

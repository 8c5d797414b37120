#pragma once
// Shared pieces of the command-line tool: the table of subcommands, output streams, exit codes,
// a card data module that leaves the user's settings alone, and a small ordered JSON writer.
//
// Each subcommand lives in its own file and adds itself to the table with a static
// cli::CommandRegistration, so that a new one needs no change here or in cli_main.cpp.

#include "card/card_data_module.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace cli {

enum ExitCode
{
    ExitOk = 0,
    ExitUsage = 1,     // wrong call: the usage goes to standard error
    ExitFileError = 2, // a file could not be read or written: the message goes to standard error
    ExitAttention = 3, // status: a card needs attention; calc, report: no limits computed
};

struct Command
{
    QString name;        // "calc"
    QString arguments;   // synopsis after the name: "CARD.crd2 [--json]"
    QString description; // one line, Russian
    int order = 0;       // place in the usage text
    // Runs the command with the arguments after its name; returns the exit status.
    std::function<int(const QStringList &args)> run;
    // The application object the command needs; empty: a QCoreApplication (no display).
    std::function<std::unique_ptr<QCoreApplication>(int &argc, char **argv)> makeApplication;
};

// The registered commands, in usage order.
std::vector<Command> commands();

struct CommandRegistration
{
    explicit CommandRegistration(Command command);
};

QTextStream &out();
QTextStream &err();

QString usageText();
// Prints the problem and the usage to standard error; returns ExitUsage.
int usageError(const QString &problem);
// Prints the message (it names the file) to standard error; returns ExitFileError.
int fileError(const QString &message);

// Parses a command's arguments: options as declared, then exactly `positionals` positional
// arguments. On a wrong call prints the usage and gives the exit status in *exitCode.
struct ParsedArguments
{
    QStringList positionals;
    QStringList flags;                               // options without value that were given
    std::vector<std::pair<QString, QString>> values; // options with a value
    QString value(const QString &name) const;
    bool has(const QString &name) const;
};
bool parseArguments(const QString &command, const QStringList &args, int positionals,
                    const QStringList &flagNames, const QStringList &valueNames,
                    ParsedArguments *parsed, int *exitCode);

// The output file option of the commands that write one: "-o FILE", "--output FILE" and
// "--output=FILE".
QStringList outputOptionNames();
bool isOutputOption(const QString &arg);
// The file it names (the first of -o and --output given); empty when neither is.
QString outputOption(const ParsedArguments &parsed);

// A card data module for the tool. Its settings live in memory for the run, so that nothing of
// the user's program settings is ever written and no temporary folder is left behind; FloatFormat
// is taken from the user's settings (read only), 2 when they hold none.
class Module
{
public:
    // Null, with the reason, when the module cannot be made.
    static std::unique_ptr<Module> create(QString *error);
    // A module holding the card of that file, taken as a loaded card and numbered; null with
    // the reason when the file cannot be read.
    static std::unique_ptr<Module> openCard(const QString &fileName, QString *error);
    ~Module();
    Module(const Module &) = delete;
    Module &operator=(const Module &) = delete;
    TCardDataModule &card() { return *m_card; }

private:
    Module() = default;
    std::unique_ptr<TCardDataModule> m_card;
};

// "FloatFormat" of the user's program settings, read without writing anything; 2 when it is
// missing, of the wrong type or not a format code.
int userFloatFormat();

// Columns padded to the widest cell; the last column is left as it is.
QString textTable(const QList<QStringList> &rows);

// ---- JSON with the keys in the order given ----
QByteArray jsonNumber(double value); // shortest round-trip form; null when not finite
QByteArray jsonString(const QString &text);

class JsonObject
{
public:
    JsonObject &number(const char *key, double value);
    JsonObject &integer(const char *key, qint64 value);
    JsonObject &boolean(const char *key, bool value);
    JsonObject &string(const char *key, const QString &value);
    JsonObject &raw(const char *key, const QByteArray &json);
    // On one line, or one member per line indented by `indent` spaces.
    QByteArray toJson(bool multiline = false, int indent = 2) const;

private:
    std::vector<std::pair<QByteArray, QByteArray>> m_members;
};

} // namespace cli

#pragma once
// Report variables: each holds an expression of the report, which the program always writes as
// a text literal (QuoteReportText) or, for subgroup numbers, as an integer. A memo text names
// variables in square brackets; expanding it evaluates those expressions.

#include <QHash>
#include <QString>

#include <limits>

class TCardDataModule;

namespace report {

// The report quoting rule: tab, LF and CR become blanks, quotes are doubled, and the whole is
// enclosed in quotes (Variables::evaluate undoes it).
QString QuoteReportText(const QString &AText);
// A number of the card as a report literal: its text in the card's number format, quoted.
QString FmF(const TCardDataModule &ACard, double AValue);

class Variables
{
public:
    void set(const QString &name, const QString &expression)
    {
        m_values.insert(name, expression);
        m_numbers.remove(name);
    }
    void setInt(const QString &name, int value) { set(name, QString::number(value)); }
    // A number shown rounded by its expression, with the full value kept beside it for the
    // cells that print it (report::Cell::number).
    void setNumber(const QString &name, const QString &expression, double number)
    {
        set(name, expression);
        m_numbers.insert(name, number);
    }
    // The full value of a number variable; NaN for any other.
    double number(const QString &name) const
    {
        return m_numbers.value(name, std::numeric_limits<double>::quiet_NaN());
    }
    bool contains(const QString &name) const { return m_values.contains(name); }
    QString expression(const QString &name) const { return m_values.value(name); }
    // The value the expression evaluates to: a literal loses its quotes and doubled quotes become
    // single; an integer stays as it is; an unassigned variable is empty.
    QString value(const QString &name) const;
    // Replaces every "[Name]" of an assigned variable by its value; other brackets stay.
    QString expand(const QString &memoText) const;
    void clear()
    {
        m_values.clear();
        m_numbers.clear();
    }

    static QString evaluate(const QString &expression);

private:
    QHash<QString, QString> m_values;
    QHash<QString, double> m_numbers;
};

} // namespace report

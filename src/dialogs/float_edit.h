#pragma once
// A line edit for one floating-point number: shows up to 8 decimals with trailing zeros trimmed
// and zero as an empty field; an empty field reads as 0. Only number text can be typed.

#include <QLineEdit>
#include <QLocale>

class TFloatEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TFloatEdit(const QLocale &ALocale, QWidget *AParent = nullptr);

    // Shows AValue. A value that was not edited afterwards reads back exactly, even where its
    // text shows fewer digits than it has.
    void setValue(double AValue);
    double value() const;

    static QString FormatText(double AValue, const QLocale &ALocale);

private:
    QLocale m_locale;
    double m_value = 0;
    bool m_edited = false;
};

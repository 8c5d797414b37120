#pragma once
// "Проверка структур на особые причины": eight pictures of the special-cause patterns, one per
// tab, for the analyst to compare with the chart. The program does not test these patterns.

#include <QDialog>

class QTabWidget;

class TXImageForm : public QDialog
{
    Q_OBJECT
public:
    static constexpr int CriteriaCount = 8;

    explicit TXImageForm(QWidget *parent = nullptr);

    QTabWidget *Tabs() const { return m_tabs; }
    // The resource of criterion 1 … 8.
    static QString PicturePath(int criterion);

private:
    QTabWidget *m_tabs;
};

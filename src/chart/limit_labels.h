#pragma once
// The box "Контрольные границы" under the chart: the limit values as text.

#include <QGroupBox>

class QLabel;
struct TLimitLabels;

class TLimitLabelsBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit TLimitLabelsBox(QWidget *parent = nullptr);

    void SetLabels(const TLimitLabels &labels);

    QLabel *UCLEdit = nullptr;
    QLabel *CLEdit = nullptr;
    QLabel *LCLEdit = nullptr;
    QLabel *UCLPEdit = nullptr;
    QLabel *LCLPEdit = nullptr;
    QLabel *OmegaEdit = nullptr;
    QLabel *StdDevEdit = nullptr;
};

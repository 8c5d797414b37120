#pragma once
// The About box: the program's name, version and purpose.

#include <QDialog>

class TFAbout : public QDialog
{
    Q_OBJECT
public:
    // versionText: "v." and the four numbers of the version.
    explicit TFAbout(const QString &versionText, QWidget *parent = nullptr);
};

#pragma once
// The card module and widget look-up of the dialog tests.

#include "fixtures/card_module.h"

#include <QWidget>

// The card module fixture (settings file, chromatogram module, folder) with the number texts of
// the tests written with a point; tests of the comma set their own.
struct TDialogTestEnv : fixtures::CardModuleFixture
{
    TDialogTestEnv() { card->FormatLocale = QLocale::c(); }
};

// A named child widget; fails the test when there is none.
template <typename T> T *child(const QWidget &AParent, const char *AName)
{
    T *w = AParent.findChild<T *>(QString::fromLatin1(AName));
    if (!w)
        qFatal("no widget %s", AName);
    return w;
}

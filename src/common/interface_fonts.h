#pragma once
// The interface's font families, one list for the dialogs and the tables: Tahoma where it
// exists; elsewhere Liberation Sans (Arial's metrics, close to Tahoma's widths), then the usual
// sans-serif fonts.

#include <QStringList>

inline QStringList InterfaceFontFamilies()
{
    return {QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
            QStringLiteral("DejaVu Sans")};
}

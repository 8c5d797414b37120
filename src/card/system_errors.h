#pragma once
// The reasons the system gives for a failed file operation, in the program's language. Every
// message about a file that could not be opened, read, written or replaced takes its reason from
// here, so that no English system text follows a Russian message.

#include <QFileDevice>
#include <QString>

// The reason for an errno code ("на диске нет места"); an unknown code: "системная ошибка N".
QString SystemErrorText(int code);

// The reason a failed QFile operation gives: the system's code when the operation left one
// (savedErrno, read at once after the failing call; 0 when none), else the kind of failure
// QFileDevice reports.
QString FileErrorText(const QFileDevice &file, int savedErrno);

// What a path is when it is not a regular file (through symbolic links): "файл не найден",
// "это папка, а не файл", "это именованный канал (FIFO), а не файл", "символическая ссылка
// ведёт на несуществующий файл …"; empty for a regular file.
QString NotRegularFileText(const QString &path);

#pragma once
// The program's help: HTML pages from the resources in a browser window, opened at the anchor
// of a help context number.

#include <QWidget>

class QTextBrowser;

class THelpWindow : public QWidget
{
    Q_OBJECT
public:
    explicit THelpWindow(QWidget *parent = nullptr);

    // Shows the help at the topic of a context number (0: the contents).
    void ShowContext(int context);
    QTextBrowser *Browser() const { return m_browser; }
    static QUrl ContextUrl(int context);

private:
    QTextBrowser *m_browser;
};

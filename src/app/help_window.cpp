/*
 * Opens help pages from the Qt resources in a separate top-level window. ContextUrl turns a
 * context number into the index page with an anchor. ShowContext loads the page only when a
 * different page is shown, then scrolls to the anchor and brings the window forward.
 */
#include "app/help_window.h"

#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

THelpWindow::THelpWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Справка — Карты Шухарта"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_browser = new QTextBrowser(this);
    m_browser->setOpenExternalLinks(false);
    layout->addWidget(m_browser);
    resize(720, 560);
}

QUrl THelpWindow::ContextUrl(int context)
{
    QUrl url(QStringLiteral("qrc:/help/index.html"));
    // Example: 103 gives qrc:/help/index.html#context-103, while 0 or below gives the page alone.
    if (context > 0)
        url.setFragment(QStringLiteral("context-%1").arg(context));
    return url;
}

void THelpWindow::ShowContext(int context)
{
    const QUrl url = ContextUrl(context);
    if (m_browser->source().adjusted(QUrl::RemoveFragment) != url.adjusted(QUrl::RemoveFragment))
        m_browser->setSource(url);
    if (context > 0)
        m_browser->scrollToAnchor(url.fragment());
    else
        m_browser->scrollToAnchor(QStringLiteral("top"));
    show();
    raise();
    activateWindow();
}

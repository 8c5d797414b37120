// Folder change notices: inotify on Linux, read without blocking at each folder test, so that
// an unchanged folder costs one empty read a second whatever it holds.

#include "card/folder_changes.h"

#include <QFile>
#include <QHash>

#include <cstring>
#include <vector>

#ifdef Q_OS_LINUX
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace {

#ifdef Q_OS_LINUX
// File systems whose changes made elsewhere (another client of a server, the far side of a FUSE
// mount) reach no inotify watch.
struct TPolledKind
{
    unsigned long Magic;
    const char *Name;
};
constexpr TPolledKind kPolledKinds[] = {
    {0x6969, "NFS"},       {0x517B, "SMB"},      {0xFF534D42, "CIFS"},
    {0xFE534D42, "SMB2"},  {0x65735546, "FUSE"}, // sshfs, rclone, davfs2, gvfs and the like
    {0x5346414F, "AFS"},   {0x6B414653, "AFS"},  {0x73757245, "Coda"},
    {0x00C36400, "Ceph"},  {0x01021997, "9P"},   {0x01161970, "GFS2"},
    {0x7461636F, "OCFS2"}, {0x47504653, "GPFS"}, {0x0BD00BD0, "Lustre"},
};

class TInotifyHub;

// One watcher: its folder's names since its last look, from the hub's one descriptor.
class TInotifyWatcher final : public TFolderChanges
{
public:
    explicit TInotifyWatcher(std::shared_ptr<TInotifyHub> AHub) : m_hub(std::move(AHub)) {}
    ~TInotifyWatcher() override { Drop(); }
    TInotifyWatcher(const TInotifyWatcher &) = delete;
    TInotifyWatcher &operator=(const TInotifyWatcher &) = delete;

    bool Watch(const QString &AFolder) override;
    TTaken Take() override;

    // From the hub: a name changed in the watched folder.
    void Noticed(const QByteArray &AName)
    {
        if (m_all)
            return;
        if (m_names.size() >= kMostNames) {
            // Kept for a watcher that has not looked for long: a whole look is cheaper.
            m_all = true;
            m_names.clear();
            return;
        }
        m_names.insert(AName);
    }
    // From the hub: notices were lost.
    void Overflowed()
    {
        m_all = true;
        m_names.clear();
    }
    // From the hub: the folder itself went; watched again (or polled) from the next look.
    void Lost()
    {
        Overflowed();
        m_wd = -1;
        m_folder.clear();
    }

private:
    // A folder refused is tried again at every this many looks, not at each.
    static constexpr int kRetryEvery = 10;
    static constexpr qsizetype kMostNames = 100000;

    void Drop();

    std::shared_ptr<TInotifyHub> m_hub;
    int m_wd = -1;
    QString m_folder;
    QString m_refused;
    int m_refusedTries = 0;
    bool m_all = true;
    QSet<QByteArray> m_names;
};

// One inotify descriptor, a watch per folder, the watchers of each watch.
class TInotifyHub final : public TFolderNoticeHub, public std::enable_shared_from_this<TInotifyHub>
{
public:
    TInotifyHub() : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~TInotifyHub() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TInotifyHub(const TInotifyHub &) = delete;
    TInotifyHub &operator=(const TInotifyHub &) = delete;

    std::unique_ptr<TFolderChanges> MakeChanges() override
    {
        return std::make_unique<TInotifyWatcher>(shared_from_this());
    }
    int WatchedFolders() const override { return int(m_watches.size()); }

    bool Usable() const { return m_fd >= 0; }

    // The watch of AFolder for AWatcher (the one the folder has when another watcher follows
    // it); −1 when the system refuses it.
    int Add(const QString &AFolder, TInotifyWatcher *AWatcher)
    {
        const int wd = ::inotify_add_watch(m_fd, QFile::encodeName(AFolder).constData(),
                                           IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                               IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB |
                                               IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
        if (wd >= 0)
            m_watches[wd].push_back(AWatcher);
        return wd;
    }

    void Remove(int AWd, TInotifyWatcher *AWatcher)
    {
        const auto it = m_watches.find(AWd);
        if (it == m_watches.end())
            return;
        std::erase(*it, AWatcher);
        if (it->empty()) {
            ::inotify_rm_watch(m_fd, AWd);
            m_watches.erase(it);
        }
    }

    // Hands what the system noticed since the last call to the watchers. Never blocks.
    void Drain()
    {
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            if (got <= 0) {
                if (got < 0 && errno == EINTR)
                    continue;
                break; // EAGAIN: nothing more
            }
            for (ssize_t at = 0; at < got;) {
                const auto *e = reinterpret_cast<const inotify_event *>(buffer + at);
                at += ssize_t(sizeof(inotify_event) + e->len);
                if (e->mask & IN_Q_OVERFLOW) {
                    for (const auto &watchers : m_watches)
                        for (TInotifyWatcher *w : watchers)
                            w->Overflowed();
                    continue;
                }
                const auto it = m_watches.find(e->wd);
                if (it == m_watches.end())
                    continue; // a folder no longer watched
                if (e->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
                    const std::vector<TInotifyWatcher *> watchers = std::move(*it);
                    m_watches.erase(it);
                    if (!(e->mask & IN_IGNORED))
                        ::inotify_rm_watch(m_fd, e->wd); // a folder moved keeps its watch
                    for (TInotifyWatcher *w : watchers)
                        w->Lost();
                    continue;
                }
                if (e->len > 0) {
                    const QByteArray name(e->name, qsizetype(::strnlen(e->name, e->len)));
                    for (TInotifyWatcher *w : *it)
                        w->Noticed(name);
                }
            }
        }
    }

private:
    int m_fd = -1;
    QHash<int, std::vector<TInotifyWatcher *>> m_watches;
};

bool TInotifyWatcher::Watch(const QString &AFolder)
{
    if (!m_hub->Usable() || AFolder.isEmpty())
        return false;
    if (m_wd >= 0 && AFolder == m_folder)
        return true;
    Drop();
    if (AFolder == m_refused && m_refusedTries++ % kRetryEvery != 0)
        return false;
    if (IsPolledFolder(AFolder)) {
        m_refused = AFolder;
        m_refusedTries = 1;
        return false;
    }
    const int wd = m_hub->Add(AFolder, this);
    if (wd < 0) {
        // No such folder yet, or no watch left: tried again at a later step.
        m_refused = AFolder;
        m_refusedTries = 1;
        return false;
    }
    m_refused.clear();
    m_wd = wd;
    m_folder = AFolder;
    m_all = true; // what happened before the watch is not known
    m_names.clear();
    return true;
}

TFolderChanges::TTaken TInotifyWatcher::Take()
{
    m_hub->Drain();
    TTaken taken;
    taken.All = m_all;
    m_all = false;
    if (!taken.All)
        taken.Names = std::move(m_names);
    m_names.clear();
    return taken;
}

void TInotifyWatcher::Drop()
{
    if (m_wd >= 0)
        m_hub->Remove(m_wd, this);
    m_wd = -1;
    m_folder.clear();
}
#endif

// Never watches: every folder is polled.
class TPollingChanges final : public TFolderChanges
{
public:
    bool Watch(const QString &) override { return false; }
    TTaken Take() override { return {}; }
};

class TPollingHub final : public TFolderNoticeHub
{
public:
    std::unique_ptr<TFolderChanges> MakeChanges() override
    {
        return std::make_unique<TPollingChanges>();
    }
    int WatchedFolders() const override { return 0; }
};

} // namespace

bool IsPolledFolder(const QString &AFolder, QString *AKind)
{
#ifdef Q_OS_LINUX
    struct statfs fs;
    if (::statfs(QFile::encodeName(AFolder).constData(), &fs) != 0)
        return false;
    for (const TPolledKind &k : kPolledKinds) {
        if (static_cast<unsigned long>(fs.f_type) == k.Magic) {
            if (AKind)
                *AKind = QString::fromLatin1(k.Name);
            return true;
        }
    }
    return false;
#else
    Q_UNUSED(AFolder)
    if (AKind)
        AKind->clear();
    return true;
#endif
}

std::shared_ptr<TFolderNoticeHub> MakeFolderNoticeHub(bool AForcePolling)
{
#ifdef Q_OS_LINUX
    if (!AForcePolling)
        return std::make_shared<TInotifyHub>();
#else
    Q_UNUSED(AForcePolling)
#endif
    return std::make_shared<TPollingHub>();
}

std::unique_ptr<TFolderChanges> MakeFolderChanges(bool AForcePolling)
{
    return MakeFolderNoticeHub(AForcePolling)->MakeChanges();
}

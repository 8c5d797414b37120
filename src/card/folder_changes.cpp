// Folder change notices: inotify on Linux, read without blocking at each folder test, so that
// an unchanged folder costs one empty read a second whatever it holds.

#include "card/folder_changes.h"

#include <QFile>

#include <cstring>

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

class TInotifyChanges final : public TFolderChanges
{
public:
    TInotifyChanges() : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~TInotifyChanges() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TInotifyChanges(const TInotifyChanges &) = delete;
    TInotifyChanges &operator=(const TInotifyChanges &) = delete;

    bool Watch(const QString &AFolder) override
    {
        if (m_fd < 0 || AFolder.isEmpty())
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
        const int wd = ::inotify_add_watch(m_fd, QFile::encodeName(AFolder).constData(),
                                           IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                               IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB |
                                               IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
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
        return true;
    }

    TTaken Take() override
    {
        TTaken taken;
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
                    m_all = true; // notices were lost
                    continue;
                }
                if (e->wd != m_wd || m_wd < 0)
                    continue; // a folder watched before
                if (e->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
                    // The folder itself went: watched again (or polled) from the next look.
                    m_all = true;
                    m_wd = -1;
                    m_folder.clear();
                    continue;
                }
                if (e->len > 0)
                    taken.Names.insert(QByteArray(e->name, qsizetype(::strnlen(e->name, e->len))));
            }
        }
        taken.All = m_all;
        m_all = false;
        if (taken.All)
            taken.Names.clear();
        return taken;
    }

private:
    // A folder refused is tried again at every this many looks, not at each.
    static constexpr int kRetryEvery = 10;

    void Drop()
    {
        if (m_wd >= 0)
            ::inotify_rm_watch(m_fd, m_wd);
        m_wd = -1;
        m_folder.clear();
    }

    int m_fd = -1;
    int m_wd = -1;
    QString m_folder;
    QString m_refused;
    int m_refusedTries = 0;
    bool m_all = true;
};
#endif

// Never watches: every folder is polled.
class TPollingChanges final : public TFolderChanges
{
public:
    bool Watch(const QString &) override { return false; }
    TTaken Take() override { return {}; }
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

std::unique_ptr<TFolderChanges> MakeFolderChanges(bool AForcePolling)
{
#ifdef Q_OS_LINUX
    if (!AForcePolling)
        return std::make_unique<TInotifyChanges>();
#else
    Q_UNUSED(AForcePolling)
#endif
    return std::make_unique<TPollingChanges>();
}

#pragma once
// What changed in a watched chromatogram folder, as the system tells it, so that the folder test
// of automatic input looks only at the files named instead of at every file every second.
//
// The card module asks a TFolderChanges (when the program gave it one) before each folder test:
// Watch(folder) says whether notices can be had for that folder at all, Take() gives the names
// changed since the last call or "everything may have changed" (first look, lost notices,
// folder replaced). Without a source, or where Watch answers false, the folder test looks at
// every file as before (polling).

#include <QByteArray>
#include <QSet>
#include <QString>

#include <memory>

class TFolderChanges
{
public:
    virtual ~TFolderChanges() = default;

    // Watches AFolder (and stops watching any other). False: no notices for it (no such folder,
    // a network or FUSE file system, a system without them, polling forced); the caller polls.
    virtual bool Watch(const QString &AFolder) = 0;

    struct TTaken
    {
        // Everything may have changed: look at the whole folder.
        bool All = true;
        // Names (as the file system gives them) of entries that came, went or changed.
        QSet<QByteArray> Names;
    };
    // What changed in the watched folder since the last call. Never blocks.
    virtual TTaken Take() = 0;
};

// Notices for folders on local file systems (inotify on Linux). With AForcePolling, or on
// systems without such notices, every folder is polled.
std::unique_ptr<TFolderChanges> MakeFolderChanges(bool AForcePolling = false);

// One instance of the system's notices shared by many watchers (the cards of the overview):
// each folder is watched once however many watchers follow it, and each watcher is told of its
// own folder's changes. The system allows a user few instances (128 by default on Linux) and
// many watches, so hundreds of cards stay watched where an instance each would leave most of
// them polled. The watchers keep the hub alive.
class TFolderNoticeHub
{
public:
    virtual ~TFolderNoticeHub() = default;
    // A watcher through this hub (it watches nothing until told).
    virtual std::unique_ptr<TFolderChanges> MakeChanges() = 0;
    // The folders watched now, each counted once.
    virtual int WatchedFolders() const = 0;
};

// A hub of notices (inotify on Linux); with AForcePolling, or on systems without notices, its
// watchers poll.
std::shared_ptr<TFolderNoticeHub> MakeFolderNoticeHub(bool AForcePolling = false);

// True for folders whose changes the system's notices may miss (network and FUSE file systems):
// they are polled. AKind names the file system found, when asked.
bool IsPolledFolder(const QString &AFolder, QString *AKind = nullptr);

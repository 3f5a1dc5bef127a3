/*
 * Tests the platform layer: which volumes are listed from an environment-set root or from the
 * system's mounts, how a path loses the volumes root, the application folder override, AppleScript
 * string escaping, logging queued from a worker thread, syncing many descriptors in one call, disk
 * calls failed on plan, and the folder watch that reports removal-aside names. Several slots
 * change process-wide state: the NALVO_VOLUMES_ROOT and NALVO_APP_DIR variables, the current
 * VolumeSource, the disk sync function and the armed DiskFaults plan. Each of these slots sets
 * that state back before it ends, so the slots after it see the defaults.
 */
#include "foundation/fileutil.h"
#include "foundation/messageloging.h"
#include "foundation/platform/appfolders.h"
#include "foundation/platform/asidewatch.h"
#include "foundation/platform/desktopshell.h"
#include "foundation/platform/diskcalls.h"
#include "foundation/platform/diskprobes.h"
#include "foundation/platform/nameremoval.h"
#include "foundation/platform/volumesource.h"
#include "tests/support/riffbytes.h"
#include "tests/support/scratchdir.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

// Keeps the thread a message arrived on, with its text and timeout, so the test can tell that a
// send from a worker thread was delivered on the receiver's thread.
class MessageReceiver : public QObject
{
    Q_OBJECT
public slots:
    void slot_message(QString title, QString text, int code, int level, bool flag, int timeout)
    {
        m_pThread = QThread::currentThread();
        m_czText = text;
        m_nTimeout = timeout;
    }

public:
    // Stays null until the slot runs, and the test polls it for that.
    QThread* m_pThread = nullptr;
    QString m_czText;
    int m_nTimeout = -1;
};

class TestPlatform : public QObject
{
    Q_OBJECT
private slots:
    void volumesFromEnvironment();
    void browsableSystemVolumes();
    void stripVolumesRoot();
    void appFoldersOverride();
    void appleScriptEscaping();
    void messageFromWorkerIsQueued();
    void diskSyncOfFilesAndFolder();
    void diskCallsFailAsPlanned();
    void watchedFolderTellsItsRemovalAsides_data();
    void watchedFolderTellsItsRemovalAsides();
};

void TestPlatform::volumesFromEnvironment()
{
    QTemporaryDir root;
    // The hidden folder and the plain file made next to the two cards must not be listed as
    // volumes.
    for (const char* name : {"CARD_B", "CARD_A", ".hidden"})
        QVERIFY(QDir().mkpath(root.path() + "/" + name));
    QFile plain(root.path() + "/file.txt");
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();

    qputenv("NALVO_VOLUMES_ROOT", root.path().toLocal8Bit());
    const QList<tVolumeInfo> volumes = VolumeSource::current().volumes();
    QCOMPARE(VolumeSource::current().volumesRoot(), QDir::cleanPath(root.path()));
    // Two volumes: ".hidden" and "file.txt" are left out, and CARD_A comes first by name although
    // it was made after CARD_B.
    QCOMPARE(volumes.size(), 2);
    QCOMPARE(volumes.at(0).displayName, QString("CARD_A"));
    QCOMPARE(volumes.at(0).rootPath, root.path() + "/CARD_A");
    QCOMPARE(volumes.at(1).displayName, QString("CARD_B"));

    // A root that is not a folder falls back to the system volumes.
    qputenv("NALVO_VOLUMES_ROOT", (root.path() + "/file.txt").toLocal8Bit());
    // A root that is a file gives the system root "/Volumes". Unsetting the variable afterwards
    // still has to leave a non-empty root path on every volume listed.
    QCOMPARE(VolumeSource::current().volumesRoot(), QString("/Volumes"));
    qunsetenv("NALVO_VOLUMES_ROOT");
    for (const tVolumeInfo& volume : VolumeSource::current().volumes())
        QVERIFY(!volume.rootPath.isEmpty());
}

void TestPlatform::browsableSystemVolumes()
{
    // Where a mount's second field is empty, the name shown comes from the third: "/" shows "/"
    // and "/Volumes/Untitled" shows "Untitled".
    const QList<tMountedVolume> mounted = {{"/", "", "/"},
                                           {"/Volumes/SOUND", "SOUND", "SOUND"},
                                           {"/Volumes/Untitled", "", "Untitled"},
                                           {"/boot/efi", "EFI", "efi"}};
    const auto texts = [](const QList<tVolumeInfo>& volumes) {
        QStringList t;
        for (const tVolumeInfo& v : volumes)
            t << v.rootPath + "=" + v.displayName;
        return t.join(' ');
    };
    // With /Volumes, the boot volume stays browsable beside the media.
    QCOMPARE(texts(BrowsableVolumes(mounted, true)), QString("/=/ /Volumes/SOUND=SOUND /Volumes/Untitled=Untitled"));
    // Without /Volumes the EFI mount is listed too, under its label; with /Volumes it is dropped.
    QCOMPARE(texts(BrowsableVolumes(mounted, false)),
             QString("/=/ /Volumes/SOUND=SOUND /Volumes/Untitled=Untitled /boot/efi=EFI"));
}

void TestPlatform::stripVolumesRoot()
{
    // The root is given with a trailing slash, yet paths under it strip to "CARD/...", with no
    // leading slash.
    FixedVolumeSource fixed("/media/cards/", {{"/media/cards/CARD", "CARD"}});
    VolumeSource::setCurrent(&fixed);
    QString rest = "unchanged";
    QVERIFY(StripVolumesRoot("/media/cards/CARD/SHOOT.BR1", &rest));
    QCOMPARE(rest, QString("CARD/SHOOT.BR1"));
    // The root itself strips to an empty rest.
    QVERIFY(StripVolumesRoot("/media/cards", &rest));
    QCOMPARE(rest, QString());
    rest = "unchanged";
    // "/media/cardsX" shares the root's text but not a folder boundary, so it fails. Every failing
    // call below leaves rest as "unchanged".
    QVERIFY(!StripVolumesRoot("/media/cardsX/CARD", &rest));
    QVERIFY(!StripVolumesRoot("/Users/me", &rest));
    QVERIFY(!StripVolumesRoot(QString(), &rest));
    QCOMPARE(rest, QString("unchanged"));
    VolumeSource::setCurrent(nullptr);

    // With no source set and the variable unset, "/Volumes" is the root that gets stripped.
    qunsetenv("NALVO_VOLUMES_ROOT");
    QVERIFY(StripVolumesRoot("/Volumes/CARD/A.BR1", &rest));
    QCOMPARE(rest, QString("CARD/A.BR1"));
}

void TestPlatform::appFoldersOverride()
{
    const QByteArray saved = qgetenv("NALVO_APP_DIR");
    // The override's trailing slash is dropped, and the settings file lies under its config
    // folder.
    qputenv("NALVO_APP_DIR", "/tmp/nalvo-app/");
    QCOMPARE(AppFolders::ApplicationFolder(), QString("/tmp/nalvo-app"));
    QCOMPARE(AppFolders::SettingsFilePath(), QString("/tmp/nalvo-app/config/Nalvo.ini"));
    qunsetenv("NALVO_APP_DIR");
    QCOMPARE(AppFolders::ApplicationFolder(), QCoreApplication::applicationDirPath());
    // Restored only where the variable was set before the test.
    if (!saved.isEmpty())
        qputenv("NALVO_APP_DIR", saved);
}

void TestPlatform::appleScriptEscaping()
{
    // Each quote and each backslash gets a backslash before it: `"` becomes `\"` and `\` becomes
    // `\\`.
    QCOMPARE(AppleScriptStringBody("/Volumes/A \"B\"\\C"), QString("/Volumes/A \\\"B\\\"\\\\C"));
    QCOMPARE(AppleScriptStringBody(QString()), QString());
}

void TestPlatform::messageFromWorkerIsQueued()
{
    MessageLoging logger;
    // Constructing the logger installs it as the global one.
    QCOMPARE(global_pLogger, &logger);
    MessageReceiver receiver;
    connect(&logger, &MessageLoging::signal_message, &receiver, &MessageReceiver::slot_message);
    QThread* worker = QThread::create([] {
        if (global_pLogger)
            global_pLogger->SendMsg("Worker", "text", 7, 2, true, 1500);
    });
    worker->start();
    worker->wait();
    delete worker;
    // Not delivered until the receiving thread's event loop runs.
    QVERIFY(receiver.m_pThread == nullptr);
    QTRY_VERIFY(receiver.m_pThread != nullptr);
    QCOMPARE(receiver.m_pThread, QThread::currentThread());
    QCOMPARE(receiver.m_czText, QString("text"));
    QCOMPARE(receiver.m_nTimeout, 1500);
}

void TestPlatform::diskSyncOfFilesAndFolder()
{
    // Several files and their folder, synced side by side; one descriptor
    // the system refuses fails the whole call, wherever it stands.
    QTemporaryDir root;
    std::vector<std::unique_ptr<QFile>> files;
    QVector<int> descriptors;
    // Nine files of 5000 bytes each, flushed so that their bytes reach the descriptors. With the
    // folder added, there are ten descriptors.
    for (int i = 0; i < 9; ++i) {
        files.push_back(std::make_unique<QFile>(root.filePath(QString::number(i))));
        QVERIFY(files.back()->open(QIODevice::ReadWrite));
        QCOMPARE(files.back()->write(QByteArray(5000, char('a' + i))), qint64(5000));
        QVERIFY(files.back()->flush());
        descriptors << files.back()->handle();
    }
    const int folderHandle = ::open(QFile::encodeName(root.path()).constData(), O_RDONLY | O_DIRECTORY);
    QVERIFY(folderHandle >= 0);
    descriptors << folderHandle;
    QVERIFY(SyncFiles(descriptors) == 0);
    for (const int at : {0, 5, 10}) {
        QVector<int> withBad = descriptors;
        // 1000000 is taken as a descriptor that is not open. Put at the front, in the middle or at
        // the end, it fails the whole call with EBADF.
        withBad.insert(at, 1000000);
        QCOMPARE(SyncFiles(withBad), EBADF);
    }
    // A test's plan reaches each file on the sync's own threads, and a
    // stand-in's files alike: the fourth fails, once.
    tyDiskFaultPlan plan;
    plan.eKind = DiskCall::Sync;
    plan.nNth = 4;
    for (const bool standIn : {false, true}) {
        SetDiskSyncFunction(standIn ? DiskSyncFunction([](const QVector<int>&) { return true; }) : DiskSyncFunction());
        DiskFaults::Arm(plan);
        // Only the call that reaches the fourth sync fails, with EIO. The next call passes because
        // the plan fails once.
        QCOMPARE(SyncFiles(descriptors), EIO);
        QCOMPARE(DiskFaults::Failed(), 1);
        QCOMPARE(SyncFiles(descriptors), 0);
        QCOMPARE(DiskFaults::Calls(), standIn ? 4 + 10 : 20);
    }
    DiskFaults::Disarm();
    // An empty DiskSyncFunction sets the real sync back.
    SetDiskSyncFunction(DiskSyncFunction());
    ::close(folderHandle);
}

// The Nth call of a kind fails with the plan's error, and from it on when
// the card is pulled; a FAT card refuses links, a FUSE volume rename flags;
// calls of other kinds pass.
void TestPlatform::diskCallsFailAsPlanned()
{
    QTemporaryDir root;
    const QByteArray a = QFile::encodeName(root.filePath("a")), b = QFile::encodeName(root.filePath("b"));
    const int fd = DiskOpen(a.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    QVERIFY(fd >= 0);
    tyDiskFaultPlan plan;
    plan.eKind = DiskCall::Write;
    plan.nNth = 2;
    plan.nError = ENOSPC;
    DiskFaults::Arm(plan);
    // The first write passes. The pwrite is the second call of the Write kind, so it fails with
    // ENOSPC. The ftruncate is of another kind and passes, and the next write passes because the
    // plan was not persistent.
    QCOMPARE(DiskWrite(fd, "x", 1), ssize_t(1));
    QCOMPARE(DiskPwrite(fd, "y", 1, 0), ssize_t(-1));
    QCOMPARE(errno, ENOSPC);
    QCOMPARE(DiskFtruncate(fd, 0), 0);
    QCOMPARE(DiskWrite(fd, "z", 1), ssize_t(1));
    // Persistent: from the second write on, every write fails, so the two failures below are
    // counted.
    plan.bPersistent = true;
    DiskFaults::Arm(plan);
    QCOMPARE(DiskWrite(fd, "x", 1), ssize_t(1));
    QCOMPARE(DiskWrite(fd, "y", 1), ssize_t(-1));
    QCOMPARE(DiskWrite(fd, "z", 1), ssize_t(-1));
    QCOMPARE(DiskFaults::Failed(), 2);
    plan.bPersistent = false;
    // With nCount 2, the second and third writes fail and the fourth passes. The sum of the two -1
    // returns is -2.
    plan.nCount = 2;
    DiskFaults::Arm(plan);
    QCOMPARE(DiskWrite(fd, "x", 1), ssize_t(1));
    QCOMPARE(DiskWrite(fd, "y", 1) + DiskWrite(fd, "z", 1), ssize_t(-2));
    QCOMPARE(DiskWrite(fd, "x", 1), ssize_t(1));
    ::close(fd);
    tyDiskFaultPlan fat;
    // Acting as a FAT card and a FUSE volume: link and symlink fail with EPERM, and renameat2 with
    // a flag fails with EINVAL. A plain rename still moves a to b.
    fat.bNoLinks = fat.bNoRenameFlags = true;
    DiskFaults::Arm(fat);
    QCOMPARE(DiskLink(a.constData(), b.constData()), -1);
    QCOMPARE(errno, EPERM);
    QCOMPARE(DiskRenameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE), -1);
    QCOMPARE(errno, EINVAL);
    QCOMPARE(DiskRename(a.constData(), b.constData()), 0);
    QCOMPARE(DiskSymlink(b.constData(), a.constData()), -1);
    QCOMPARE(errno, EPERM);
    // A folder renamed there without a second name, never over a taken one.
    QVERIFY(QDir().mkpath(root.filePath("f/inner")) && QDir().mkpath(root.filePath("taken")));
    // RenameNoReplace refuses an existing folder or file as its target with EEXIST. It moves the
    // folder, with its contents, only onto the free name g.
    QVERIFY(!RenameNoReplace(root.filePath("f"), root.filePath("taken")) && errno == EEXIST);
    QVERIFY(!RenameNoReplace(root.filePath("f"), root.filePath("b")) && errno == EEXIST);
    QVERIFY(RenameNoReplace(root.filePath("f"), root.filePath("g")));
    QVERIFY(QFileInfo(root.filePath("g/inner")).isDir() && QFileInfo(root.filePath("taken")).isDir());
    DiskFaults::Disarm();
    // Once the plan is disarmed, linking b back to a works again.
    QCOMPARE(DiskLink(b.constData(), a.constData()), 0);
    QCOMPARE(DiskUnlink(a.constData()), 0);
}

// A folder followed by the kernel's news answers with the removal names it
// holds at the call, whoever changed it: a save's record moved aside by
// this process or by another, made there, put back or removed; also when
// the kernel dropped news (its queue full) or the folder was replaced.
void TestPlatform::watchedFolderTellsItsRemovalAsides_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("aside");   // the record stands aside after the change
    QTest::newRow("moved aside by this process") << "moved" << true;
    QTest::newRow("moved aside by another process") << "moved by another" << true;
    QTest::newRow("written aside") << "written" << true;
    QTest::newRow("moved aside and put back") << "put back" << false;
    QTest::newRow("moved aside and removed") << "removed" << false;
    QTest::newRow("moved aside once the kernel's queue is full") << "queue full" << true;
    QTest::newRow("moved aside in another folder put in the followed one's place") << "folder replaced" << true;
}

void TestPlatform::watchedFolderTellsItsRemovalAsides()
{
    QFETCH(QString, change);
    QFETCH(bool, aside);
    fixture::ScratchDir scratch;
    const QString folder = scratch.path() + QStringLiteral("/DAY");
    const QString record = folder + QStringLiteral("/.TKE001.nalvo-save");
    // The name the record takes when it is moved aside, which the watch is expected to report.
    const QString moved = RemovalAsideName(record);
    // Where another folder is put in the followed one's place, the path is
    // a link turned to it: the followed folder itself hears nothing of it.
    const bool replaced = change == QLatin1String("folder replaced");
    // In the replaced case, DAY is a link to DAY.A, so that the link can later be turned to DAY.B.
    QVERIFY(QDir().mkpath(folder + (replaced ? ".A" : "")) && (!replaced || QFile::link(folder + ".A", folder)));
    QVERIFY(fixture::WriteBytes(record, "a record"));
    QCOMPARE(WatchedRemovalAsides(folder), QStringList());
    if (change == QLatin1String("queue full")) {
        // A rename an event at least, past the most the kernel queues.
        QFile limit(QStringLiteral("/proc/sys/fs/inotify/max_queued_events"));
        // The kernel's limit is read from /proc. The test is skipped where it cannot be read or is
        // above 1 << 20 (1048576), which keeps the loop bounded.
        const int most = limit.open(QIODevice::ReadOnly) ? limit.readAll().trimmed().toInt() : 0;
        if (most <= 0 || most > 1 << 20)
            QSKIP("the kernel's queue of folder news is of no known size here");
        const QByteArray names[2] = {QFile::encodeName(folder + "/a"), QFile::encodeName(folder + "/b")};
        QVERIFY(fixture::WriteBytes(folder + "/a", "x"));
        // most + 1 renames go back and forth between a and b. Each is at least one event, so the
        // queue overflows before the record is moved.
        for (int i = 0; i <= most; ++i)
            QVERIFY(::rename(names[i % 2].constData(), names[1 - i % 2].constData()) == 0);
    } else if (replaced) {
        // DAY is turned to a new folder, DAY.B, and the record is written there, out of the
        // folder's sight.
        QVERIFY(QDir().mkpath(folder + ".B") && QFile::remove(folder) && QFile::link(folder + ".B", folder)
                && fixture::WriteBytes(record, "a record"));
    }
    if (change == QLatin1String("written"))
        QVERIFY(fixture::WriteBytes(moved, "a record"));
    else if (change == QLatin1String("moved by another"))
        QCOMPARE(QProcess::execute(QStringLiteral("mv"), {record, moved}), 0);
    else
        QVERIFY(QFile::rename(record, moved));
    // The || stops early: the rename back runs only for "put back", and the remove below only for
    // "removed".
    QVERIFY(change != QLatin1String("put back") || QFile::rename(moved, record));
    QVERIFY(change != QLatin1String("removed") || QFile::remove(moved));
    // A direct look in the folder and the watch's answer must agree.
    QCOMPARE(RemovalAsidesIn(folder), aside ? QStringList{moved} : QStringList());
    QCOMPARE(WatchedRemovalAsides(folder), aside ? QStringList{moved} : QStringList());
}

// No widgets are used, so a GUI-less main is enough.
QTEST_GUILESS_MAIN(TestPlatform)
#include "test_platform.moc"

#include "foundation/settingsstore.h"

#include "foundation/fileutil.h"
#include "foundation/keywordfile.h"
#include "foundation/platform/diskcalls.h"
#include "foundation/platform/diskprobes.h"
#include "foundation/qpath.h"
#include "foundation/safeoutput.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>

namespace SettingsStore {

namespace {

bool FolderWritable(const QString& file) { return IsWritablePath(QFileInfo(file).absolutePath()); }

// The folder, and its parent when missing (the program's folder in the
// working folder, absent on a fresh machine). 0, or the error number.
int MakeFolderAndParent(const QString& folder)
{
    for (const QString& step : {QFileInfo(folder).absolutePath(), folder}) {
        if (QFileInfo(step).isDir())
            continue;
        if (DiskMkdir(QFile::encodeName(step).constData(), 0777) != 0 && !(errno == EEXIST && QFileInfo(step).isDir()))
            return errno != 0 ? errno : EIO;
    }
    return 0;
}

// The file's last change in nanoseconds; -1 when it cannot be asked.
qint64 ModifiedNs(const QString& path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    return qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
}

// The twin was written after the file (a missing file is older than any).
// A card with 2 s times (FAT) keeps each time at a whole even second:
// where either copy has such a time both are counted in 2 s steps, so that
// two written within one step are alike, and the file wins.
bool TwinIsNewer(const QString& file, const QString& twin)
{
    constexpr qint64 kCoarseTickNs = 2000000000;
    const qint64 own = ModifiedNs(file);
    const qint64 kept = ModifiedNs(twin);
    if (own < 0)
        return true;
    if (own % kCoarseTickNs == 0 || kept % kCoarseTickNs == 0)
        return kept / kCoarseTickNs > own / kCoarseTickNs;
    return kept > own;
}

const QString kKeptForKey = QStringLiteral("#KEPT_FOR");
const QString kPresetPrefix = QStringLiteral("Preset_");

// A preset's file (PresetFile): a take's name has six characters at most.
bool IsPresetFile(const QString& file) { return QFileInfo(file).fileName().startsWith(kPresetPrefix); }

// What a take's twin records: the take's file by its folder's real path,
// percent-encoded (one field, whatever the path holds).
QString KeptForValue(const QString& file)
{
    const QFileInfo info(file);
    QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (folder.isEmpty())
        folder = QDir::cleanPath(info.absolutePath());
    return QString::fromLatin1(QUrl::toPercentEncoding(folder + QLatin1Char('/') + info.fileName(), "/"));
}

// The record a twin holds; empty without one.
QString KeptFor(const QString& twin)
{
    QFileRead reader(twin);
    QString value;
    if (reader.open(QIODevice::ReadOnly) && reader.FindKeyword(kKeptForKey))
        reader.Extract(0, &value);
    return value;
}

// The twins of the file's name that stand in the mirror folder: the name
// itself first, then the names given to takes of that name kept since
// ("<name>~2.idh", ...). One read of the folder's names: a take's read
// asks no more of the disk where none stands.
QStringList TakeTwins(const QString& file)
{
    const QFileInfo base(MirrorTwinPath(file));
    const QString stem = base.completeBaseName() + QLatin1Char('~');
    const QString suffix = QLatin1Char('.') + base.suffix();
    const QString folderPath = base.absolutePath();
    QStringList numbered;
    bool hasBase = false;
    if (DIR* folder = ::opendir(QFile::encodeName(folderPath).constData())) {
        while (const dirent* entry = ::readdir(folder)) {
            if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN)
                continue;
            const QString name = QFile::decodeName(entry->d_name);
            bool number = false;
            if (name == base.fileName())
                hasBase = true;
            else if (name.startsWith(stem) && name.endsWith(suffix)
                     && name.mid(stem.size(), name.size() - stem.size() - suffix.size()).toInt(&number) > 1 && number)
                numbered << folderPath + QLatin1Char('/') + name;
        }
        ::closedir(folder);
    }
    numbered.sort();
    if (hasBase)
        numbered.prepend(base.absoluteFilePath());
    return numbered;
}

// The twin kept for this take (its record names the file); empty when none.
// unrecorded, when given: the twin of its name without a record, if one
// stands (kept before takes' twins had one). Each twin is read once.
QString OwnTwin(const QString& file, QString* unrecorded = nullptr)
{
    // The take's record is made only where a twin of its name stands: most
    // takes have none, and their reads ask no more of the disk.
    QString kept;
    const QString base = QFileInfo(MirrorTwinPath(file)).absoluteFilePath();
    for (const QString& twin : TakeTwins(file)) {
        if (kept.isEmpty())
            kept = KeptForValue(file);
        const QString record = KeptFor(twin);
        if (record == kept)
            return twin;
        if (unrecorded && record.isEmpty() && twin == base)
            *unrecorded = twin;
    }
    return QString();
}

// The twin a take reads: its own, else one of its name without a record.
QString TwinOfTake(const QString& file)
{
    QString unrecorded;
    const QString own = OwnTwin(file, &unrecorded);
    return own.isEmpty() ? unrecorded : own;
}

// Where a take without a twin of its own is kept: its name unless a file
// (another take's twin) holds it, else the first numbered name no file
// holds; the other take's twin stays as it is.
QString FreeTwin(const QString& file)
{
    const QString base = MirrorTwinPath(file);
    QString twin = base;
    const int dot = base.lastIndexOf(QLatin1Char('.'));
    for (int n = 2; QFileInfo(twin).isFile(); ++n)
        twin = base.left(dot) + QStringLiteral("~%1").arg(n) + base.mid(dot);
    return twin;
}

// 0 when the name is gone, else the error number.
int RemoveFile(const QString& path)
{
    if (DiskUnlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT)
        return 0;
    return errno != 0 ? errno : EIO;
}

// The twin of a file that holds as new a mix or a newer one removed:
// gone, or TwinStays with why.
Settled RemoveOlderTwin(const QString& twin, QString* why, Settled gone)
{
    const int error = RemoveFile(twin);
    if (error == 0)
        return gone;
    *why = SystemErrorText(error);
    return Settled::TwinStays;
}

// The twin's bytes, its record left out, under the file's name through the
// disk calls, read back; the twin goes once the move stands.
Settled MoveTwinIn(const QString& file, const QString& twin, QString* why)
{
    QFile kept(twin);
    QByteArray bytes;
    if (!kept.open(QIODevice::ReadOnly) || (bytes = kept.readAll(), kept.error() != QFileDevice::NoError)) {
        *why = kept.errorString();
        return Settled::NotMoved;
    }
    // Over the older file only: one made since by another writer stays.
    const SafeOutput::Replace replace
        = QFileInfo::exists(file) ? SafeOutput::Replace::Existing : SafeOutput::Replace::Never;
    bool replaced = false;
    *why = ReplaceFileWhole(file, WithoutKeyword(bytes, kKeptForKey), &replaced, replace);
    if (!why->isEmpty())
        return replaced ? Settled::NotSynced : Settled::NotMoved;
    return RemoveOlderTwin(twin, why, Settled::Moved);
}

}  // namespace

QString TakeFile(const QString& audioPath)
{
    const QPath path(audioPath);
    return path.GetPath() + path.GetRoot().left(6) + QStringLiteral(".idh");
}

QString TakeFile(const QString& folder, const QString& takeName)
{
    return QDir::cleanPath(folder + QLatin1Char('/') + takeName.left(6) + QStringLiteral(".idh"));
}

QString PresetFile(const QDir& settingsFolder, int n)
{
    return settingsFolder.absolutePath() + QLatin1Char('/') + kPresetPrefix + QStringLiteral("%1.idh").arg(n - 1);
}

tyCopy ReadTake(const QString& file)
{
    const QString twin = file.isEmpty() ? QString() : TwinOfTake(file);
    if (twin.isEmpty() || !TwinIsNewer(file, twin))
        return {file, false, QString(), QString()};
    return {twin, true, QStringLiteral("kept there after the take's own copy"), QString()};
}

tyCopy ReadPreset(const QString& file)
{
    const QString twin = MirrorTwinPath(file);
    if (!HoldsMix(twin) || !TwinIsNewer(file, twin))
        return {file, false, QString(), QString()};
    if (!QFileInfo::exists(file))
        return {twin, true, QStringLiteral("the settings folder does not hold it"), QString()};
    return {twin, true, QStringLiteral("saved there after the settings folder's copy"), QString()};
}

tyCopy WriteTarget(const QString& file)
{
    if (FolderWritable(file))
        return {file, false, QString(), QString()};
    if (const int error = MakeFolderAndParent(QAll_GetMirrorPathFolder()))
        return {QString(), true, SystemErrorText(error), QString()};
    const QString why = QStringLiteral("its folder cannot be written");
    if (IsPresetFile(file))
        return {MirrorTwinPath(file), true, why, QString()};
    const QString own = OwnTwin(file);
    return {own.isEmpty() ? FreeTwin(file) : own, true, why, KeptForValue(file)};
}

QList<QPair<QString, QString>> KeptForLines(const tyCopy& target)
{
    if (target.czKeptFor.isEmpty())
        return {};
    return {{kKeptForKey, target.czKeptFor}};
}

bool HoldsMix(const QString& file)
{
    QFileRead reader(file);
    if (!QFileInfo::exists(file) || !reader.open(QIODevice::ReadOnly))
        return false;
    const std::pair<const char*, int> keys[] = {
        {"#PLAYER_TRACK_VOL", 24}, {"#PLAYER_TRACK_MUTE", 24}, {"#PLAYER_TRACK_PAN", 24}, {"#PLAYER_SWAP_MS", 12}};
    QString field;
    for (const auto& key : keys) {
        if (!reader.FindKeyword(QLatin1String(key.first)))
            return false;
        for (int i = 0; i < key.second; ++i)
            if (!reader.Extract(i, &field))
                return false;
    }
    return true;
}

Settled SettlePreset(const QString& file, tyCopy* copy)
{
    const QString twin = MirrorTwinPath(file);
    *copy = {twin, true, QString(), QString()};
    QString* why = &copy->czWhy;
    if (!FolderWritable(file) || !QFileInfo::exists(twin))
        return Settled::Nothing;
    if (HoldsMix(twin) && TwinIsNewer(file, twin))
        return MoveTwinIn(file, twin, why);
    // A twin with a name alone, and no preset in the folder: left as it is.
    if (!HoldsMix(file))
        return Settled::Nothing;
    // The folder's file is the preset, its twin older or the same.
    return RemoveOlderTwin(twin, why, Settled::Moved);
}

Settled SettleTake(const QString& file, tyCopy* copy)
{
    const QString twin = file.isEmpty() ? QString() : OwnTwin(file);
    *copy = {twin, true, QString(), QString()};
    if (twin.isEmpty() || !FolderWritable(file) || !TwinIsNewer(file, twin))
        return Settled::Nothing;
    return MoveTwinIn(file, twin, &copy->czWhy);
}

Settled RetireTake(const QString& file, tyCopy* copy)
{
    const QString twin = file.isEmpty() ? QString() : OwnTwin(file);
    *copy = {twin, true, QString(), QString()};
    if (twin.isEmpty() || !FolderWritable(file) || !QFileInfo::exists(file) || TwinIsNewer(file, twin))
        return Settled::Nothing;
    return RemoveOlderTwin(twin, &copy->czWhy, Settled::Retired);
}

bool Reset(const QString& file)
{
    const QString twin = OwnTwin(file);
    const bool twinGone = twin.isEmpty() || RemoveFile(twin) == 0;
    return twinGone && (!QFileInfo::exists(file) || RemoveFile(file) == 0);
}

}  // namespace SettingsStore

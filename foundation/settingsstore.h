#ifndef NALVO_FOUNDATION_SETTINGSSTORE_H
#define NALVO_FOUNDATION_SETTINGSSTORE_H

#include <QDir>
#include <QList>
#include <QPair>
#include <QString>

// Where a settings file (".idh") lives: in its own folder (beside a take's
// audio, or the settings folder for a preset) or, while that folder cannot
// be written (a locked card, a settings folder not made yet), as its twin
// in the mirror folder under the same name. A take's twin records the
// take's file it was kept for ("#KEPT_FOR"): a take of that name elsewhere
// gets a twin of its own ("<name>~2.idh", ...) and never reads, moves or
// removes another's. A twin without the record (kept before takes' twins
// had one) is read by a take of its name, never moved or removed. Every
// reader and writer asks here.
namespace SettingsStore {

// A copy of a settings file: the path read or written, whether it is the
// mirror twin, and why that copy (empty for the folder's own file).
struct tyCopy
{
    QString czPath;
    bool bMirror = false;
    QString czWhy;
    // A take's twin to write: the record its writer puts in (KeptForLines).
    QString czKeptFor;
};

// The settings file of a take (its first six characters): beside one of
// its audio files, or in its folder under its name; and of preset n (1..5)
// in the settings folder.
QString TakeFile(const QString& audioPath);
QString TakeFile(const QString& folder, const QString& takeName);
QString PresetFile(const QDir& settingsFolder, int n);

// A take's settings: its twin when that is newer than the file (kept since
// the card was locked, and not stored over on the card since), whether or
// not the card can be written now (a twin that could not move in); else
// the file itself. File Process and the window read through here.
tyCopy ReadTake(const QString& file);
// A preset: the newer of the folder's file and a twin that holds a whole
// mix (a twin with a name alone hides nothing); the folder's file when the
// two are as old. czPath is the file itself when neither exists.
tyCopy ReadPreset(const QString& file);
// Where a write of the file goes: the file, or its twin when its folder is
// write-protected (the mirror folder made with its parent): a take's own
// twin, or a name free for it; an empty path, with why, when the mirror
// folder cannot be made.
tyCopy WriteTarget(const QString& file);
// The lines a writer adds to the target: a take's twin's record, or none.
QList<QPair<QString, QString>> KeptForLines(const tyCopy& target);
// The file holds volume, mute, routing and M/S for every track.
bool HoldsMix(const QString& file);

// What settling a twin left.
enum class Settled {
    Nothing,      // no twin, or the folder cannot be written: nothing done
    Moved,        // the twin's preset is the folder's file; the twin is gone
    NotMoved,     // the twin stays the preset (why)
    NotSynced,    // the folder's file holds the twin's preset, its folder not synced (why); the twin stays
    Retired,      // the folder's file is the newer (or as old); its twin is gone
    TwinStays,    // the folder's file is the newer; its older twin could not be removed (why)
};
// Where the folder can be written: a twin newer than the folder's file (or
// without one) moves in, its bytes under the file's name through the disk
// calls, read back; the twin goes only once the move stands, as does a
// twin older than the folder's file. twin: its path, and why it stays.
Settled SettlePreset(const QString& file, tyCopy* twin);
// Where the take's folder can be written: the take's own twin newer than
// the file moves in as a preset's does (its record left out). Nothing
// else: an older twin goes only with RetireTake.
Settled SettleTake(const QString& file, tyCopy* twin);
// After this program stored the take's mix in its writable folder: the
// take's own twin as old as the file or older is removed through the disk
// calls (Retired, or TwinStays with why).
Settled RetireTake(const QString& file, tyCopy* twin);

// The file and the take's own twin removed, the settings back to their
// defaults (a twin without a record stays); false when one stays.
bool Reset(const QString& file);

}  // namespace SettingsStore

#endif

/*
 * Judges the files of one take: the family is found by name from a listing or a probe, each found
 * file's head is read once, slots in doubt are settled by probing every name form, and each
 * present slot is then classed as member, copy, another take's, another maker's, mixed or unread.
 * The headsRead mask is shared by ReadClaims and SettleVerdict, so a head is read once per path.
 * RecordingOf picks the take the heads name, and ClassifyTakeFiles judges against it. MemberPaths
 * and HeldOutSlots turn that into the paths loaded and the left-out slots the metadata still arms.
 */
#include "take/takeverdict.h"

#include "soundfile/filestatus.h"
#include "soundfile/soundfile.h"

#include <QHash>

namespace {
// Reads the heads of the family's found files not read yet.
void ReadClaims(tyTakeVerdict* verdict)
{
    const tyTakeFamily& family = verdict->family;
    const QString id = family.czBaseName.left(6);
    for (int slot = 0; slot < 24; ++slot) {
        // Absent slots and slots whose headsRead bit is set are skipped; SettleVerdict clears a
        // bit when its slot's path changes, so that slot is read again.
        if (family.czPath[slot].isEmpty() || (verdict->headsRead & (1u << slot)))
            continue;
        // The caller's reader is used when given (it may serve kept heads); otherwise the file's
        // head is read from disk.
        verdict->heads[slot] = verdict->readHead ? verdict->readHead(slot, family.czPath[slot])
                                                 : ReadTrackFileHead(family.czPath[slot]);
        verdict->claims[slot] = ClaimOnSlot(verdict->heads[slot], id);
        // SlotsInDoubt compares these lengths among members, and MemberPaths treats a negative
        // length as a file that did not open.
        verdict->lengths[slot] = verdict->heads[slot].nLength;
        verdict->headsRead |= 1u << slot;
    }
}

quint32 PresentSlots(const tyTakeFamily& family)
{
    quint32 present = 0;
    for (int slot = 0; slot < 24; ++slot)
        present |= family.czPath[slot].isEmpty() ? 0 : 1u << slot;
    return present;
}

// Found again with every form where a found file is in doubt; the heads of
// the slots now held by another file are read anew.
void SettleVerdict(const FolderNameProbe& names, tyTakeVerdict* verdict)
{
    tyTakeFamily& family = verdict->family;
    // A poly take has a single file, and a settled family has already had every form probed.
    if (family.bPoly || family.bSettled)
        return;
    ReadClaims(verdict);
    tyTakeFamily settled;
    // A false return leaves the family as first found.
    if (!SettleFamily(family, SlotsInDoubt(PresentSlots(family), verdict->claims, verdict->lengths), names,
                      &settled))
        return;
    for (int slot = 0; slot < 24; ++slot) {
        // Only slots now held by another name lose their heads; the others keep theirs.
        if (settled.czPath[slot] != family.czPath[slot])
            verdict->headsRead &= ~(1u << slot);
    }
    family = settled;
}
}  // namespace

bool JudgeTake(const QString& takePath, const QString& extension, const FolderNameProbe* names,
               const MyFileInfoList* listing, tyTakeVerdict* verdict, const TrackHeadReader& readHead)
{
    *verdict = tyTakeVerdict();
    verdict->readHead = readHead;
    // The listing wins when both are given; without a listing, names is dereferenced, so one of
    // the two must be passed.
    const bool found = listing ? FindTakeFamilyInListing(takePath, extension, *listing, &verdict->family)
                               : FindTakeFamilyOnDisk(takePath, extension, *names, &verdict->family);
    if (!found)
        return false;
    // Only a probe can look for other name forms, so a family found in a listing stays as found.
    if (names)
        SettleVerdict(*names, verdict);
    return true;
}

QString RecordingOf(quint32 present, const tyTrackFileHead (&heads)[24], const QString& id, bool* mixed)
{
    if (mixed)
        *mixed = false;
    QHash<QString, int> named;
    int namers = 0;
    int makers = 0;   // another maker's files: a set of their own
    for (int slot = 0; slot < 24; ++slot) {
        if (!(present & (1u << slot)))
            continue;
        const tyTrackFileHead& head = heads[slot];
        // One file naming the take itself settles it: the recording is the take's own id.
        if (head.eKind == tyTrackFileHead::RecorderMono && head.czTakeId == id)
            return id;
        // Cut files and files naming no take cast no vote.
        if (head.eKind == tyTrackFileHead::RecorderMono && !head.czTakeId.isEmpty() && !head.bCut) {
            ++named[head.czTakeId];
            ++namers;
        }
        makers += head.eKind == tyTrackFileHead::WholeTake && !head.bCut ? 1 : 0;
    }
    QString recording = id;
    int most = 0;
    for (auto take = named.cbegin(); take != named.cend(); ++take) {
        // The strict comparison keeps, of equal counts, the take met first in the hash's order.
        if (take.value() > most) {
            most = take.value();
            recording = take.key();
        }
    }
    // Of two recordings or more (another maker's files one), one is the
    // take's only where its files are plainly most: more than twice the
    // others'.
    if ((named.size() > 1 || (most > 0 && makers > 0)) && most <= 2 * (namers - most + makers)) {
        if (mixed)
            *mixed = true;
        return id;
    }
    return recording;
}

namespace {
// The members whose bext tags a track another member holds in the track's
// own slot: copies of it (of another length once the member was saved).
quint32 CopiesAmong(quint32 members, const tyTrackFileHead (&heads)[24])
{
    quint32 copies = 0;
    for (int slot = 0; slot < 24; ++slot) {
        const int tagged = heads[slot].nTrack;
        // A slot is a copy only when its tagged slot holds a member that tags its own track.
        // Example: slot 3 tagging 1 beside slot 1 tagging 1 makes slot 3 a copy.
        if ((members & (1u << slot)) && tagged >= 0 && tagged != slot && (members & (1u << tagged))
            && heads[tagged].nTrack == tagged)
            copies |= 1u << slot;
    }
    return copies;
}
}  // namespace

quint32 tyTakeFiles::Of(TakeFileOutcome outcome) const
{
    quint32 found = 0;
    for (int slot = 0; slot < 24; ++slot)
        found |= eOutcome[slot] == outcome ? 1u << slot : 0;
    return found;
}

quint32 tyTakeFiles::LeftOut() const
{
    return Of(TakeFileOutcome::Copy) | Of(TakeFileOutcome::OtherTake) | Of(TakeFileOutcome::OtherMaker)
           | Of(TakeFileOutcome::Mixed);
}

tyTakeFiles ClassifyTakeFiles(bool poly, quint32 present, const tyTrackFileHead (&heads)[24], const QString& id)
{
    tyTakeFiles files;
    files.czRecording = poly ? id : RecordingOf(present, heads, id, &files.bMixed);
    quint32 strangers = 0;
    quint32 otherTakes = 0;
    quint32 members = 0;
    quint32 cut = 0;
    for (int slot = 0; slot < 24; ++slot) {
        if (!(present & (1u << slot)))
            continue;
        // A poly take keeps every present slot as Member; a mixed one marks every present slot
        // Mixed, which LeftOut excludes.
        if (poly || files.bMixed) {
            files.eOutcome[slot] = poly ? TakeFileOutcome::Member : TakeFileOutcome::Mixed;
            continue;
        }
        const SlotClaim claim = ClaimOnSlot(heads[slot], files.czRecording);
        strangers |= claim == SlotClaim::OtherMaker ? 1u << slot : 0;
        otherTakes |= claim == SlotClaim::OtherTake ? 1u << slot : 0;
        members |= claim == SlotClaim::Member ? 1u << slot : 0;
        cut |= heads[slot].bCut ? 1u << slot : 0;
        // Identified files stay Member until the second pass reclassifies them.
        files.eOutcome[slot] = claim == SlotClaim::Unidentified ? TakeFileOutcome::Unread : TakeFileOutcome::Member;
    }
    if (poly || files.bMixed)
        return files;
    const quint32 copies = CopiesAmong(members, heads);
    const quint32 leftOutStrangers = MembersLeftOut(present, strangers);
    // Another take's files are left out only beside members or cut files; otherwise they stay
    // members.
    const quint32 leftOutTakes = members || cut ? otherTakes : 0;
    for (int slot = 0; slot < 24; ++slot) {
        const quint32 bit = 1u << slot;
        // The branches are checked in order, so a slot that is both a copy and a stranger is
        // reported as a copy.
        if (copies & bit) {
            files.eOutcome[slot] = TakeFileOutcome::Copy;
            files.nCopyOf[slot] = qint8(heads[slot].nTrack);
        } else if (leftOutStrangers & bit) {
            files.eOutcome[slot] = TakeFileOutcome::OtherMaker;
        } else if (leftOutTakes & bit) {
            files.eOutcome[slot] = TakeFileOutcome::OtherTake;
        }
    }
    return files;
}

bool HeadAsListed(const tyListedFile& listed, int slot, tyTrackFileHead* head)
{
    // A file standing alone with no named take has no head to stand for.
    if (listed.bAlone && listed.czNamed.isEmpty())
        return false;
    *head = tyTrackFileHead();
    if (listed.eClaim == SlotClaim::OtherMaker) {
        head->eKind = tyTrackFileHead::WholeTake;
        return true;
    }
    head->eKind = tyTrackFileHead::RecorderMono;
    if (!listed.czNamed.isEmpty()) {
        head->czTakeId = listed.czNamed;
        head->nTrack = listed.nTrack;
        return true;
    }
    // With no named take kept, the head is built to name the recording (or the family's first six
    // characters) and to tag its own slot, so it claims as a member.
    head->czTakeId = listed.czRecording.isEmpty() ? listed.czFamily.left(6) : listed.czRecording;
    head->nTrack = slot;
    return true;
}

quint32 HeldOutSlots(quint32 leftOut, int kept, const QSoundFile& first)
{
    // The metadata of the files kept counts the files it lists, and arms
    // their tracks.
    int room = first.GetiXMLTotalFiles() - kept;
    // Example: metadata listing 4 files with 2 kept leaves room for 2 held slots; the loop takes
    // left-out slots whose track is active, in slot order.
    if (room <= 0)
        return 0;
    const QVector<QSoundFile::tyOrvexTrack> tracks = first.GetiXMLOrvexTrackTable();
    quint32 held = 0;
    for (int slot = 0; slot < 24 && slot < tracks.size() && room > 0; ++slot) {
        if ((leftOut & (1u << slot))
            && tracks.at(slot).czActive.trimmed().compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0) {
            held |= 1u << slot;
            --room;
        }
    }
    return held;
}

void MemberPaths(tyTakeVerdict* verdict, QString (&members)[24])
{
    // The heads are read first so that the lengths and heads cover every found slot.
    ReadClaims(verdict);
    const tyTakeFamily& family = verdict->family;
    // A name that opens as no regular file, or no longer opens, is judged
    // by the caller: the load leaves out the one and fails on the other.
    quint32 opened = 0;
    for (int slot = 0; slot < 24; ++slot)
        opened |= !family.czPath[slot].isEmpty() && verdict->lengths[slot] >= 0 ? 1u << slot : 0;
    const quint32 leftOut = ClassifyTakeFiles(family.bPoly, opened, verdict->heads, family.czBaseName.left(6)).LeftOut();
    for (int slot = 0; slot < 24; ++slot)
        members[slot] = leftOut & (1u << slot) ? QString() : family.czPath[slot];
}

// Loading takes, their status and values, the sidecar, the metadata
// write-back, positioning in large files and the day loader's take object.
#include "foundation/fileinfolist.h"
#include "foundation/fileutil.h"
#include "foundation/platform/diskprobes.h"
#include "foundation/qpath.h"
#include "take/bwfmetadata.h"
#include "take/soundperform.h"
#include "tests/support/fixturevariants.h"
#include "tests/support/fixturewriter.h"
#include "tests/support/riffbytes.h"
#include "tests/support/riffreader.h"
#include "tests/take/sparsetake.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <dirent.h>
#include <sys/time.h>

using namespace fixture;

namespace {

// The path a take is loaded from: folder + take root, or the poly file without ".WAV".
QString TakePathOf(const WrittenTake& written, const TakeSpec& spec)
{
    // For a poly take the path is the file name less its four-character extension
    // ("/day/POL001PX.WAV" becomes "/day/POL001PX"). For a family it is the root that
    // AudioPathFileShortenedToRacine derives from the first member.
    const QString first = written.files.value(0);
    return spec.poly ? first.left(first.size() - 4) : AudioPathFileShortenedToRacine(first);
}

// Builds a list of count copies of text; a count of zero or less gives an empty list. Sidecar rows
// are built from it as 24 per-track fields and then edited field by field.
QStringList Repeated(int count, const QString& text)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << text;
    return list;
}

// Counts the entries of /proc/self/fd. Tests only compare two counts, so the entries that are
// always there ("." and "..", and the descriptor opendir itself holds) cancel out.
int OpenDescriptors()
{
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir))
            ++count;
        closedir(dir);
    }
    return count;
}

// Returns only the data chunk payload, so a metadata rewrite can be checked for leaving the sound
// bytes alone while headers and chunks change.
QByteArray AudioBytes(const QString& path)
{
    return ReadRiffFile(path).data;
}

// Returns the whole file, headers included; a file that cannot be opened gives an empty array, so
// a comparison with earlier bytes fails instead of crashing.
QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// QtTest runs each private slot as a test; a slot ending in _data fills the rows for the slot of
// the same name. init and cleanup run around every test function, so each test starts in a fresh
// temporary folder with the default probes installed.
class TestSoundPerform : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void statusOfEveryBrokenVariant_data();
    void statusOfEveryBrokenVariant();
    void familiesAreFoundByEveryNamingForm_data();
    void familiesAreFoundByEveryNamingForm();
    void polyTakeValues();
    void valuesShownWithEachTemplate_data();
    void valuesShownWithEachTemplate();
    void pullDownFramesRunOnTheTimecodeClock();
    void filesAreClosedAfterLoading();
    void sidecarValuesAreClampedAndKeptApart();
    void saveKeepsFamilySizesAndAudio();
    void saveIsRefusedUnlessEveryFileIsWritable();
    void saveIsRefusedWhenTheProbeLocksOneMember();
    void editorSaveRoundTrip_data();
    void editorSaveRoundTrip();
    void positionsPastFourGiBUseSixtyFourBits();
    void playerLinkForwards();
    void dayLoaderCachesItsResult();
    void dayLoaderFindsEveryNamingForm();

private:
    // Owned by the test object: created in init, deleted in cleanup. Deleting a QTemporaryDir
    // removes the folder and every take written into it.
    QTemporaryDir* m_pDir = nullptr;
    // Ends with a slash, so file names are appended directly, and it must equal the folder the
    // loader reports as m_czTakeFolder.
    QString m_czDay;
};

void TestSoundPerform::init()
{
    // A new folder per test function keeps takes written by one test out of the folder listings
    // another test loads from.
    m_pDir = new QTemporaryDir;
    m_czDay = m_pDir->path() + QStringLiteral("/PROJ.BR1/2024-05-01.OVD/");
    QDir().mkpath(m_czDay);
    // The mirror folder lies below the working folder.
    QDir::setCurrent(m_pDir->path());
}

void TestSoundPerform::cleanup()
{
    // Tests install lambdas that capture this or local paths; putting the defaults back here keeps
    // such a probe from outliving its test and locking files in the next one.
    SetWritabilityProbe(WritabilityProbe());
    SetFreeSpaceFunction(FreeSpaceFunction());
    delete m_pDir;
    m_pDir = nullptr;
}

void TestSoundPerform::statusOfEveryBrokenVariant_data()
{
    // One row per entry of the Breakages() table, holding the defect and the status it must give.
    // A negative status means the load itself must fail.
    QTest::addColumn<int>("breakage");
    QTest::addColumn<int>("expected");
    for (const BreakageInfo& info : Breakages())
        QTest::newRow(info.name) << int(info.breakage) << info.expectedStatus;
}

void TestSoundPerform::statusOfEveryBrokenVariant()
{
    QFETCH(int, breakage);
    QFETCH(int, expected);
    // The family variants break the second member: they need two tracks.
    TakeSpec spec = MonoTake(QStringLiteral("BRK001"), expected < 0 ? QList<int>{0, 1} : QList<int>{0});
    // The breakage travels through the data table as an int and is cast back to Breakage here; a
    // written file list that is empty would make every later check meaningless.
    const WrittenTake written = WriteBrokenTake(m_czDay, spec, Breakage(breakage));
    QVERIFY(!written.files.isEmpty());
    QSoundPerform take;
    const bool loaded = take.InitFilesZZ(TakePathOf(written, spec), QStringLiteral("WAV"));
    // A refused load must leave the take empty: no slot present and no base name, so nothing
    // half-read can be shown.
    if (expected < 0) {
        QVERIFY(!loaded);
        QVERIFY(!take.m_pbPresent[0]);
        QVERIFY(take.m_czBaseName.isEmpty());
        return;
    }
    QVERIFY(loaded);
    // A non-negative status reports the defect while the load still succeeds, e.g. a loaded take
    // with status 0 for a sound take.
    QCOMPARE(int(take.m_nTakeStatus), expected);
}

void TestSoundPerform::familiesAreFoundByEveryNamingForm_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("separators");
    QTest::addColumn<QList<int>>("slotList");
    // Each row gives the name style, one separator character per written track, and the slots
    // written. Row "mixed with gaps" uses four different separators on slots 0, 1, 3 and 11 within
    // one family.
    QTest::newRow("two-digit") << int(NameStyle::Short) << "____" << QList<int>{0, 1, 2, 3};
    QTest::newRow("minus") << int(NameStyle::Short) << "----" << QList<int>{0, 1, 2, 3};
    QTest::newRow("hash") << int(NameStyle::Short) << "####" << QList<int>{0, 1, 2, 3};
    QTest::newRow("plus") << int(NameStyle::Short) << "++++" << QList<int>{0, 1, 2, 3};
    QTest::newRow("mixed with gaps") << int(NameStyle::Short) << "_-#+" << QList<int>{0, 1, 3, 11};
    // Long-name rows use slots 0, 9 and 23: the first slot, one whose number has two digits, and
    // the last of the 24.
    QTest::newRow("long") << int(NameStyle::LongEquals) << "____" << QList<int>{0, 9, 23};
    QTest::newRow("long underscore") << int(NameStyle::LongUnderscore) << "____" << QList<int>{0, 9, 23};
}

void TestSoundPerform::familiesAreFoundByEveryNamingForm()
{
    QFETCH(int, style);
    QFETCH(QString, separators);
    QFETCH(QList<int>, slotList);
    // Each short row runs twice, with two-digit and with one-character track numbers. The two
    // passes use different ids so both families can sit in the same folder.
    for (const TrackNumberStyle numbers : {TrackNumberStyle::TwoDigit, TrackNumberStyle::OneChar}) {
        // Long names are written with two-digit numbers only ("__1" has no unique root).
        if (numbers == TrackNumberStyle::OneChar && style != int(NameStyle::Short))
            continue;
        TakeSpec spec = MonoTake(numbers == TrackNumberStyle::TwoDigit ? QStringLiteral("FAM001")
                                                                       : QStringLiteral("FAM002"),
                                 slotList);
        spec.nameStyle = NameStyle(style);
        spec.numberStyle = numbers;
        for (int i = 0; i < spec.tracks.size(); ++i)
            spec.tracks[i].separator = separators.at(i).toLatin1();
        const WrittenTake written = WriteTake(m_czDay, spec);
        QSoundPerform take;
        QVERIFY(take.InitFilesZZ(TakePathOf(written, spec), QStringLiteral("WAV")));
        QCOMPARE(int(take.m_nTakeStatus), 0);
        QCOMPARE(int(take.m_nFileCount), slotList.size());
        QVERIFY(!take.m_bPolyTake);
        // Presence is checked on all 24 slots, so an extra slot found by a loose name match fails
        // just as a missed one does.
        for (int t = 0; t < 24; ++t)
            QCOMPARE(take.m_pbPresent[t], slotList.contains(t));
        for (int i = 0; i < slotList.size(); ++i) {
            QCOMPARE(take.m_pcSeparator[slotList.at(i)], separators.at(i).toLatin1());
            // The loader stores files by slot while the written list is in track order, so the
            // i-th written file must appear at slot slotList[i].
            QCOMPARE(take.m_SndFile[slotList.at(i)].GetPath(), written.files.at(i));
        }
        // IsLongName holds for both long styles, while IsFullUnderscore holds only for the
        // underscore one.
        QCOMPARE(take.IsLongName(), style != int(NameStyle::Short));
        QCOMPARE(take.IsFullUnderscore(), style == int(NameStyle::LongUnderscore));
        QCOMPARE(take.GetFirstTrack(), slotList.first());
        QCOMPARE(take.m_czTakeFolder, m_czDay);
        // A folder unchanged for a while is listed once and the family found
        // in the listing; a member removed since changes the folder's time.
        for (const int removed : {0, 1}) {
            // The second pass deletes the highest-slot member, so the first size-1 files must
            // still be found and the count drops by one (4 to 3 for the short rows).
            if (removed)
                QVERIFY(QFile::remove(written.files.last()));
            // Pass 0 sets the folder time one hour back and pass 1 two hours back. The folder time
            // therefore differs between the passes, and the second listing cannot pass for the
            // first.
            const time_t past = ::time(nullptr) - 3600 * (removed + 1);
            const struct timeval times[2] = {{past, 0}, {past, 0}};
            // utimes takes the access and modification times as a pair; both are set to the same
            // past moment.
            QCOMPARE(::utimes(QFile::encodeName(m_czDay).constData(), times), 0);
            QSoundPerform listed;
            QVERIFY(listed.InitFilesZZ(TakePathOf(written, spec), QStringLiteral("WAV")));
            QCOMPARE(int(listed.m_nFileCount), slotList.size() - removed);
            for (int i = 0; i < slotList.size() - removed; ++i)
                QCOMPARE(listed.m_SndFile[slotList.at(i)].GetPath(), written.files.at(i));
        }
    }
    QSoundPerform missing;
    // A root with no matching file in an existing folder must be refused.
    QVERIFY(!missing.InitFilesZZ(m_czDay + QStringLiteral("NOTAKE"), QStringLiteral("WAV")));
}

void TestSoundPerform::polyTakeValues()
{
    // One poly file carrying slots 0, 1, 4 and 5 as its four channels.
    TakeSpec spec = PolyTake(QStringLiteral("POL001"), {0, 1, 4, 5});
    spec.tracks[0].function = QStringLiteral("L-MIX");
    spec.tracks[1].function = QStringLiteral("R-MIX");
    spec.tracks[2].inGrid = QStringLiteral("MIC_3=0x2,");   // M/S mid
    spec.tracks[3].inGrid = QStringLiteral("MIC_4=0x3,");   // M/S side
    // The fourth channel, which is slot 5, is marked DISARMED and is checked at
    // m_czTrackActive[5].
    spec.tracks[3].active = QStringLiteral("DISARMED");
    const WrittenTake written = WriteTake(m_czDay, spec);
    QSoundPerform take;
    QVERIFY(take.InitFilesZZ(TakePathOf(written, spec), QStringLiteral("WAV")));
    QCOMPARE(int(take.m_nTakeStatus), 0);
    QVERIFY(take.m_bPolyTake);
    QVERIFY(!take.m_bProcessedName);
    // A poly take counts one file, with its tracks only in m_nChannels; only slot 0 holds a file.
    QCOMPARE(int(take.m_nFileCount), 1);
    QCOMPARE(int(take.m_nChannels), 4);
    QVERIFY(take.m_pbPresent[0]);
    QVERIFY(!take.m_pbPresent[1]);
    // The base name is the poly file name without extension.
    QCOMPARE(take.m_czBaseName, QStringLiteral("POL001PX"));
    // The first four entries follow the channels, mapping them to slots 0, 1, 4 and 5. Entries
    // past the fourth channel hold -1.
    const int expectedIndex[6] = {0, 1, 4, 5, -1, -1};
    for (int c = 0; c < 6; ++c) {
        QCOMPARE(take.m_pnOriginalTrackIndex[c], expectedIndex[c]);
        QCOMPARE(take.m_pnChannelIndex[c], expectedIndex[c]);
    }
    // An unnamed track gets "Trk" and its one-based slot: slot 4 reads Trk5.
    QCOMPARE(take.m_czTrackName[4], QStringLiteral("Trk5"));
    // The L-MIX and R-MIX functions must come back as mix roles 2 and 3.
    QCOMPARE(take.m_pnTrackMixRole[0], 2);
    QCOMPARE(take.m_pnTrackMixRole[1], 3);
    // A written track without an active value reads YES, slot 5 keeps DISARMED, and slot 2, absent
    // from the file, reads NO.
    QCOMPARE(take.m_czTrackActive[0], QStringLiteral("YES"));
    QCOMPARE(take.m_czTrackActive[5], QStringLiteral("DISARMED"));
    QCOMPARE(take.m_czTrackActive[2], QStringLiteral("NO"));
    // The mid/side grids set the pair flag at index 2, while the L/R mix leaves index 0 clear.
    QVERIFY(take.m_pbMSPair[2]);
    QVERIFY(!take.m_pbMSPair[0]);
    // The size text is built from the single poly file's true size; compare the doubled size of
    // the two-file family in valuesShownWithEachTemplate.
    QCOMPARE(take.m_czSizeText, QSoundPerform::SizeText(take.m_nTrueSize));

    // A track name set on a poly take goes into the poly file's TRACK entry.
    take.SetiXMLTrackName(4, QStringLiteral("Boom"));
    // Slot 4 is the third channel of the file (slots 0, 1, 4, 5), so its name lands in TRACK entry
    // 2.
    QCOMPARE(take.m_SndFile[0].GetiXMLPolyTrackName(2), QStringLiteral("Boom"));
}

void TestSoundPerform::valuesShownWithEachTemplate_data()
{
    // Templates 4 and 5 also get advanced scene/take fields; templates 0 and 2 must leave the
    // composition empty.
    QTest::addColumn<int>("templateNumber");
    QTest::newRow("0") << 0;
    QTest::newRow("2") << 2;
    QTest::newRow("4") << 4;
    QTest::newRow("5") << 5;
}

void TestSoundPerform::valuesShownWithEachTemplate()
{
    QFETCH(int, templateNumber);
    TakeSpec spec = MonoTake(QStringLiteral("VAL001"), {0, 2});
    spec.scTkTemplate = templateNumber;
    // Each pair is a field index and its text. Their order (2, 0, 1) becomes the composition
    // string checked below.
    if (templateNumber >= 4)
        spec.advanced = {{2, QStringLiteral("12")}, {0, QStringLiteral("/")}, {1, QStringLiteral("A")}};
    spec.note = QStringLiteral("quiet please");
    spec.circled = true;
    // "029.970-DF" must read as a 30 fps rate with pull-down, shown as "29.97 DF".
    spec.speed = QStringLiteral("029.970-DF");
    spec.tracks[1].name = QStringLiteral("Boom");
    spec.tracks[1].panPot = QStringLiteral("100,0");
    spec.tracks[1].inGrid = QStringLiteral("MIC_2=0x1,");
    spec.slates = {{48000, QStringLiteral("AUTO")}};
    spec.markers = {{96000, QStringLiteral("m")}};
    // 3 s at 48 kHz is 144 000 samples, which gives the duration and sample counts checked below.
    spec.frames = 48000 * 3;
    const WrittenTake written = WriteTake(m_czDay, spec);
    QSoundPerform take;
    QVERIFY(take.InitFilesZZ(TakePathOf(written, spec), QStringLiteral("WAV")));
    QCOMPARE(int(take.m_nTakeStatus), 0);

    QCOMPARE(take.m_nSampleRate, 48000);
    QCOMPARE(int(take.m_nBitsPerSample), 24);
    QCOMPARE(int(take.m_nChannels), 1);
    QCOMPARE(take.m_nDurationSeconds, 3u);
    QCOMPARE(take.m_nTotalSamples, 144000u);
    QCOMPARE(int(take.m_nFrameRate), 30);
    QVERIFY(take.m_bPullDown);
    QCOMPARE(take.m_czFrameRateText, QStringLiteral("29.97 DF"));
    // 3 s x 29.97 = 89.91 frames, truncated to 89.
    QCOMPARE(take.m_nDurationFrames, quint64(89));   // 3 s of 29.97 frames
    // 10:00:00 of a 48 kHz time reference, in 30 fps frames less the pull-down.
    QCOMPARE(take.m_nStartFrames, quint64(36000) * 30 * 1000 / 1001);
    QCOMPARE(take.m_czSamplingText, QStringLiteral("48000 Hz / 24 bits"));
    // The two mono members have the same size, so the take's size text doubles one file's true
    // size.
    QCOMPARE(take.m_czSizeText, QSoundPerform::SizeText(qint64(take.m_nTrueSize) * 2));
    QCOMPARE(take.m_czCreationDate, QStringLiteral("2024-05-01"));
    QCOMPARE(take.m_czCreationTime, QStringLiteral("10:00:00"));
    QCOMPARE(take.m_czCreatorText, QStringLiteral("BRISEL 7"));
    QVERIFY(take.m_czReferenceText.startsWith(QStringLiteral("ORVEX")));
    QCOMPARE(take.m_czFileTag, QStringLiteral("VAL001"));
    QCOMPARE(take.m_czScene, QStringLiteral("12A"));
    QCOMPARE(take.m_czIxmlScene.trimmed(), QStringLiteral("12A"));
    QCOMPARE(take.m_czTape, QStringLiteral("T001"));
    // Accepts the user bits with or without a leading '$': mid(0) keeps "$00000000" and mid(1)
    // gives "00000000".
    QCOMPARE(take.m_czUbits, QStringLiteral("$00000000").mid(take.m_czUbits.startsWith('$') ? 0 : 1));
    QCOMPARE(take.m_czIxmlNote.trimmed(), QStringLiteral("quiet please"));
    // The same note is read from both iXML and bext; the iXML copy may carry padding, hence the
    // trim above.
    QCOMPARE(take.m_czBextNote, QStringLiteral("quiet please"));
    QVERIFY(take.m_bIxmlRead);
    QCOMPARE(take.m_czCircled.trimmed().toUpper(), QStringLiteral("TRUE"));
    QCOMPARE(take.m_czRefLevel, QStringLiteral("-18"));
    QCOMPARE(take.m_nScTkTemplate, templateNumber);
    QCOMPARE(take.m_czTakeNumber.trimmed(), QStringLiteral("3"));
    QCOMPARE(take.m_czTakeIndicator, QStringLiteral("t"));
    QCOMPARE(take.m_czTakePrefix, QStringLiteral("t"));
    if (templateNumber >= 4) {
        QCOMPARE(take.m_czAdvTemplateCompo, QStringLiteral("2,0,1"));
        QCOMPARE(take.m_AdvTemplateFields.value(2), QStringLiteral("12"));
        QCOMPARE(take.m_AdvTemplateFields.value(0), QStringLiteral("/"));
        QCOMPARE(take.m_AdvTemplateFields.value(1), QStringLiteral("A"));
        // The list comes back in composition order 2, 0, 1, which here gives "12", "/", "A".
        QCOMPARE(take.GetiXMLAdvancedScTkFieldsList(),
                 (QStringList{QStringLiteral("12"), QStringLiteral("/"), QStringLiteral("A")}));
    } else {
        QVERIFY(take.m_czAdvTemplateCompo.isEmpty());
    }

    QCOMPARE(take.m_czTrackName[0], QStringLiteral("Trk1"));
    QCOMPARE(take.m_czTrackName[2], QStringLiteral("Boom"));
    QCOMPARE(take.m_czTrackActive[2], QStringLiteral("YES"));
    QCOMPARE(take.m_czTrackActive[1], QStringLiteral("NO"));
    QCOMPARE(take.m_czTrackPanPot[2], QStringLiteral("100,0"));
    QCOMPARE(take.m_czTrackInGrid[2], QStringLiteral("MIC_2=0x1,"));
    QVERIFY(take.m_czTrackInGrid[1].isEmpty());
    // In a family the channel index is per slot: present slot 2 holds 2 and absent slot 1 holds
    // -1.
    QCOMPARE(take.m_pnChannelIndex[2], 2);
    QCOMPARE(take.m_pnChannelIndex[1], -1);

    bool automatic = false;
    // The slate written with the text AUTO sets the automatic flag through the pointer.
    QCOMPARE(take.GetSlatePointList(&automatic), QList<int>{48000});
    QVERIFY(automatic);
    QCOMPARE(take.GetMarkerPointList(), QList<int>{96000});
    QVERIFY(take.IsMarkPoint());
    // Frame offsets to the nearest 29.97 frame.
    QCOMPARE(take.m_pnSlateFrames[0], 30u);
    QCOMPARE(take.m_pnMarkerFrames[0], 60u);
}

void TestSoundPerform::pullDownFramesRunOnTheTimecodeClock()
{
    // At 29.97 a second of samples holds 30 / 1.001 frames: start, duration,
    // slates and markers all count on that clock, so that start + offset is
    // the timecode at the sync point.
    TakeSpec spec = MonoTake(QStringLiteral("PDN001"), {0});
    // "029.970-DF" puts the take on the pull-down clock, and 16 bits checks that the frame math
    // does not depend on sample size.
    spec.speed = QStringLiteral("029.970-DF");
    spec.bits = 16;
    spec.frames = 48000 * 40;
    // 1599 samples past 10:00:00: 1 080 000.999 nominal frames.
    spec.timeReference = qint64(36000) * 48000 + 1599;
    // Slate at 30 s and marker at 35 s. One rounds down and the other up (899.1 and 1048.95),
    // which shows rounding to nearest rather than truncation.
    spec.slates = {{48000u * 30, QStringLiteral("s")}};
    spec.markers = {{48000u * 35, QStringLiteral("m")}};
    const WrittenTake written = WriteTake(m_czDay, spec);
    QSoundPerform take;
    QVERIFY(take.InitFilesZZ(TakePathOf(written, spec), QStringLiteral("WAV")));
    QCOMPARE(int(take.m_nTakeStatus), 0);
    QVERIFY(take.m_bPullDown);
    // Truncating the nominal 1 080 000 first would give 1 080 000 / 1.001 = 1 078 921.08, one
    // frame short. Keeping the fraction gives 1 080 000.999 / 1.001 = 1 078 922.08, hence 1 078
    // 922.
    QCOMPARE(take.m_nStartFrames, quint64(1078922));   // 1 080 000.999 / 1.001, not truncated twice
    // 1198.8 frames is truncated, unlike the slate and marker offsets, which round.
    QCOMPARE(take.m_nDurationFrames, quint64(1198));   // 40 s x 29.97
    QCOMPARE(take.m_pnSlateFrames[0], 899u);           // 30 s x 29.97 = 899.1
    QCOMPARE(take.m_pnMarkerFrames[0], 1049u);         // 35 s x 29.97 = 1048.95

    // 23.976 follows the same clock; 25 has none.
    spec.speed = QStringLiteral("023.976-ND");
    spec.id = QStringLiteral("PDN002");
    // The same object is loaded again; a later InitFilesZZ must replace every value of the earlier
    // take.
    QVERIFY(take.InitFilesZZ(TakePathOf(WriteTake(m_czDay, spec), spec), QStringLiteral("WAV")));
    QCOMPARE(int(take.m_nFrameRate), 24);
    // 23.976 is read as a 24 fps rate with pull-down; 959.04 frames truncates to 959.
    QCOMPARE(take.m_nDurationFrames, quint64(959));    // 40 s x 23.976 = 959.04
    QCOMPARE(take.m_pnSlateFrames[0], 719u);           // 719.28
    spec.speed = QStringLiteral("025.000-ND");
    spec.id = QStringLiteral("PDN003");
    QVERIFY(take.InitFilesZZ(TakePathOf(WriteTake(m_czDay, spec), spec), QStringLiteral("WAV")));
    QVERIFY(!take.m_bPullDown);
    // Without pull-down the 0.83 frame from the extra 1599 samples is dropped. The duration, slate
    // and marker are plain multiples of 25: 1000, 750 and 875.
    QCOMPARE(take.m_nStartFrames, quint64(900000));    // 36000 s x 25 + 0.83 frame
    QCOMPARE(take.m_nDurationFrames, quint64(1000));
    QCOMPARE(take.m_pnSlateFrames[0], 750u);
    QCOMPARE(take.m_pnMarkerFrames[0], 875u);
}

void TestSoundPerform::filesAreClosedAfterLoading()
{
    QList<int> all;
    for (int t = 0; t < 24; ++t)
        all << t;
    TakeSpec spec = MonoTake(QStringLiteral("FD0001"), all);
    const WrittenTake written = WriteTake(m_czDay, spec);
    // Counted after the files are written, so only descriptors opened by the loader can change the
    // count.
    const int before = OpenDescriptors();
    QList<QSoundPerform*> takes;
    for (int i = 0; i < 5; ++i) {
        takes << new QSoundPerform;
        QVERIFY(takes.last()->InitFilesZZ(TakePathOf(written, spec), QStringLiteral("WAV")));
    }
    // Five loads of a 24-member family must leave no descriptor open: loading reads the files and
    // closes them.
    QCOMPARE(OpenDescriptors(), before);
    QVERIFY(takes.first()->OpenFiles());
    // OpenFiles opens exactly one descriptor per member, 24 here, and CloseFiles must release all
    // of them.
    QCOMPARE(OpenDescriptors(), before + 24);
    takes.first()->CloseFiles();
    QCOMPARE(OpenDescriptors(), before);
    // The takes were allocated with new and are freed here.
    qDeleteAll(takes);
}

void TestSoundPerform::sidecarValuesAreClampedAndKeptApart()
{
    TakeSpec spec = MonoTake(QStringLiteral("SID001"), {0, 1});
    const WrittenTake written = WriteTake(m_czDay, spec);
    QList<KeywordEntry> entries;
    // Volume fields 0 to 2 hold 37, -2 and an unreadable "x". The row is cut to 20 fields, so
    // tracks 20 to 23 have no volume field at all.
    QStringList volume = Repeated(24, QStringLiteral("2"));
    volume[0] = QStringLiteral("37");
    volume[1] = QStringLiteral("-2");
    volume[2] = QStringLiteral("x");
    QStringList pan = Repeated(24, QStringLiteral("2"));
    pan[0] = QStringLiteral("-5");
    pan[1] = QStringLiteral("9");
    // Only track 3 is muted.
    QStringList mute = Repeated(24, QStringLiteral("0"));
    mute[3] = QStringLiteral("1");
    QStringList names = Repeated(24, QStringLiteral("virtual"));
    entries << KeywordEntry{QStringLiteral("#PLAYER_TRACK_VOL"), volume.mid(0, 20)}
            << KeywordEntry{QStringLiteral("#PLAYER_TRACK_PAN"), pan}
            << KeywordEntry{QStringLiteral("#PLAYER_TRACK_MUTE"), mute}
            << KeywordEntry{QStringLiteral("#VIRT_TRACKNAMES"), names}
            << KeywordEntry{QStringLiteral("#VIRT_METADATA"),
                            {QStringLiteral("99Z"), QStringLiteral("p4"), QStringLiteral("n"),
                             QStringLiteral("1"), QStringLiteral("T9")}};
    // The sidecar is named after the take root with ".idh" and sits beside the take's files.
    QVERIFY(WriteKeywordFile(m_czDay + QStringLiteral("SID001.idh"), entries));

    QSoundPerform take;
    QVERIFY(take.InitFilesZZ(TakePathOf(written, spec), QStringLiteral("WAV")));
    QCOMPARE(take.SidecarPath(), m_czDay + QStringLiteral("SID001.idh"));
    // Expected readings: 37 becomes 8, -2 and "x" become 0, and a plain 2 stays 2. Pan -5 becomes
    // 0 and pan 9 becomes 2.
    QCOMPARE(int(take.m_pnTrackVolume[0]), 8);
    QCOMPARE(int(take.m_pnTrackVolume[1]), 0);
    QCOMPARE(int(take.m_pnTrackVolume[2]), 0);
    QCOMPARE(int(take.m_pnTrackVolume[5]), 2);
    QCOMPARE(int(take.m_pnTrackVolume[23]), 4);   // missing field: default
    QCOMPARE(int(take.m_pnTrackPan[0]), 0);
    QCOMPARE(int(take.m_pnTrackPan[1]), 2);
    QVERIFY(take.m_pbTrackMute[3]);
    QVERIFY(!take.m_pbTrackMute[2]);
    for (int p = 0; p < 12; ++p)
        QVERIFY(take.m_pbSwapMS[p]);   // key missing: M/S decoding on
    // Virtual values are kept apart and never replace what the files say.
    QVERIFY(take.m_bVirtTrackNames);
    QCOMPARE(take.m_czVirtTrackNames[0], QStringLiteral("virtual"));
    QCOMPARE(take.m_czTrackName[0], QStringLiteral("Trk1"));
    QCOMPARE(take.m_lczVirtMetadata.value(0), QStringLiteral("99Z"));
    QCOMPARE(take.m_czScene, QStringLiteral("12A"));

    // A write-protected card reads the mirror copy, written after the
    // card's file.
    QFile card(m_czDay + QStringLiteral("SID001.idh"));
    // The card copy is dated a minute back, so the mirror copy written next is the newer one.
    QVERIFY(card.open(QIODevice::ReadWrite)
            && card.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    card.close();
    // The mirror folder is resolved from the working folder that init set to the temporary folder.
    const QString mirror = QAll_GetMirrorPathFolder();
    QDir().mkpath(mirror);
    QVERIFY(WriteKeywordFile(mirror + QStringLiteral("/SID001.idh"),
                             QList<KeywordEntry>{KeywordEntry{QStringLiteral("#PLAYER_TRACK_VOL"), Repeated(24, QStringLiteral("6"))},
                              KeywordEntry{QStringLiteral("#PLAYER_SWAP_MS"), Repeated(12, QStringLiteral("0"))}}));
    // Reports every path under the day folder as not writable, the folder itself included since
    // the trailing slash is chopped; every other path stays writable.
    SetWritabilityProbe([this](const QString& path) { return !path.startsWith(m_czDay.chopped(1)); });
    // Reloaded into the same object. Volume 6 and a cleared swap flag can only come from the
    // mirror file.
    QVERIFY(take.InitFilesZZ(TakePathOf(written, spec), QStringLiteral("WAV")));
    QVERIFY(take.m_bReadOnlyFolder);
    QVERIFY(take.m_bReadOnlyFile);
    QCOMPARE(int(take.m_pnTrackVolume[0]), 6);
    QVERIFY(!take.m_pbSwapMS[0]);
}

void TestSoundPerform::saveKeepsFamilySizesAndAudio()
{
    // Slot 5 leaves a gap after slot 2, and 16-bit audio keeps the files small.
    TakeSpec spec = MonoTake(QStringLiteral("SAV001"), {0, 1, 2, 5});
    spec.bits = 16;
    const WrittenTake written = WriteTake(m_czDay, spec);
    QList<QByteArray> audio;
    for (const QString& path : written.files)
        audio << AudioBytes(path);
    const QString takePath = TakePathOf(written, spec);

    QSoundPerform take;
    QVERIFY(take.InitFilesZZ(takePath, QStringLiteral("WAV")));
    // Length of the first member before saving; the save must make every member larger than this.
    const qint64 originalLength = take.m_SndFile[0].GetLayout().nFileLength;
    QString names[24];
    names[0] = QStringLiteral("A");
    names[1] = QStringLiteral("A much longer track name");
    // The set covers a one-letter name, a longer one, 200 characters and a non-ASCII one. Slot 7
    // has no file but still gets a name.
    names[2] = QString(200, QLatin1Char('x'));
    names[5] = QStringLiteral("Boom \u00e9");
    names[7] = QStringLiteral("absent but named");
    for (int t = 0; t < 24; ++t)
        take.SetiXMLTrackName(quint16(t), names[t]);
    // The same 24 names go into the take-wide name list. Slot 7, which has no file, can only be
    // read back from that list.
    take.SetiXMLOrvexTracknames(names, false);
    for (int t : {0, 1, 2, 5})
        take.m_SndFile[t].SetiXMLNote(t, QString(3000, QLatin1Char('n')));
    QVERIFY(take.UpdateiXMLChunk());

    // Every member has the same size, and the audio is untouched.
    qint64 size = -1;
    for (int i = 0; i < written.files.size(); ++i) {
        const RiffInfo info = ReadRiffFile(written.files.at(i));
        // The RIFF size field must equal the file size less the 8-byte RIFF header.
        QCOMPARE(info.riffSize, quint32(info.fileSize - 8));
        QCOMPARE(info.data, audio.at(i));
        if (size < 0)
            size = info.fileSize;
        // Every member must end up with the size of the first one.
        QCOMPARE(info.fileSize, size);
    }
    QVERIFY(size > originalLength);

    QSoundPerform reloaded;
    QVERIFY(reloaded.InitFilesZZ(takePath, QStringLiteral("WAV")));
    QCOMPARE(int(reloaded.m_nTakeStatus), 0);
    for (int t : {0, 1, 2, 5})
        QCOMPARE(reloaded.m_czTrackName[t], names[t]);
    QCOMPARE(reloaded.m_czTrackName[7], names[7]);
    QCOMPARE(reloaded.m_czIxmlNote.trimmed(), QString(3000, QLatin1Char('n')));
    QCOMPARE(reloaded.m_czScene, take.m_czScene);
    // The data size must survive the rewrite unchanged.
    QCOMPARE(reloaded.m_nDataSize, take.m_nDataSize);

    // A second save with shorter texts keeps the sizes (texts are padded).
    for (int t = 0; t < 24; ++t)
        reloaded.SetiXMLTrackName(quint16(t), QStringLiteral("s"));
    QVERIFY(reloaded.UpdateiXMLChunk());
    for (const QString& path : written.files)
        QCOMPARE(QFileInfo(path).size(), size);
    QSoundPerform again;
    QVERIFY(again.InitFilesZZ(takePath, QStringLiteral("WAV")));
    QCOMPARE(int(again.m_nTakeStatus), 0);
    QCOMPARE(again.m_czTrackName[1], QStringLiteral("s"));
}

void TestSoundPerform::saveIsRefusedUnlessEveryFileIsWritable()
{
    TakeSpec spec = MonoTake(QStringLiteral("RDO001"), {0, 1});
    // RiffSizeWrong breaks the first member only; the second member is sound and is snapshotted
    // next.
    const WrittenTake written = WriteBrokenTake(m_czDay, spec, Breakage::RiffSizeWrong);
    const QByteArray secondBefore = [&] {
        QFile f(written.files.at(1));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    QSoundPerform take;
    QVERIFY(take.InitFilesZZ(TakePathOf(written, spec), QStringLiteral("WAV")));
    // The damaged member is reported with status 8, yet the take still loads.
    QCOMPARE(int(take.m_nTakeStatus), 8);
    take.SetiXMLTrackName(1, QStringLiteral("changed"));
    // The first file's layout is inconsistent: nothing is written, not even the sound second file.
    QVERIFY(!take.UpdateiXMLChunk());
    QFile f(written.files.at(1));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The sound second file must be byte for byte as before, because the save stops before writing
    // any member.
    QCOMPARE(f.readAll(), secondBefore);
}

void TestSoundPerform::saveIsRefusedWhenTheProbeLocksOneMember()
{
    // A write-protected member (seen through the writability probe) stops the
    // whole save before the first byte: the family keeps equal sizes.
    TakeSpec spec = MonoTake(QStringLiteral("PRB001"), {0, 1, 2});
    const WrittenTake written = WriteTake(m_czDay, spec);
    QList<QByteArray> before;
    for (const QString& path : written.files)
        before << FileBytes(path);
    QSoundPerform take;
    QVERIFY(take.InitFilesZZ(TakePathOf(written, spec), QStringLiteral("WAV")));
    const QString locked = written.files.at(1);
    // Only the second member is locked.
    SetWritabilityProbe([locked](const QString& path) { return path != locked; });
    for (int t = 0; t < 3; ++t)
        take.SetiXMLTrackName(quint16(t), QString(5000, QLatin1Char('x')));
    QVERIFY(!take.UpdateiXMLChunk());
    // All members are unchanged, including the first, which comes before the locked one.
    for (int i = 0; i < written.files.size(); ++i)
        QCOMPARE(FileBytes(written.files.at(i)), before.at(i));

    // A disk without room for the grown chunks: refused before the first
    // member grows. Texts that fit the chunks need no room.
    SetWritabilityProbe(WritabilityProbe());
    // 4096 free bytes is less than one 5000-character name adds to a member.
    SetFreeSpaceFunction([](const QString&) { return qint64(4096); });
    QVERIFY(!take.UpdateiXMLChunk());
    for (int i = 0; i < written.files.size(); ++i)
        QCOMPARE(FileBytes(written.files.at(i)), before.at(i));
    // Zero free space still allows a save whose texts fit the existing chunks, and the member's
    // size stays as it was.
    SetFreeSpaceFunction([](const QString&) { return qint64(0); });
    for (int t = 0; t < 3; ++t)
        take.SetiXMLTrackName(quint16(t), QStringLiteral("short"));
    QVERIFY(take.UpdateiXMLChunk());
    QCOMPARE(ReadRiffFile(written.files.at(1)).fileSize, qint64(before.at(1).size()));
    SetFreeSpaceFunction(FreeSpaceFunction());
}

void TestSoundPerform::editorSaveRoundTrip_data()
{
    QTest::addColumn<bool>("poly");
    QTest::addColumn<QList<int>>("channelIndexes");   // CHANNEL_INDEX of the poly entries; empty: the slots'
    // Two single-file cases whose slots give the channel index: one family of mono files and one
    // poly file.
    QTest::newRow("mono") << false << QList<int>();
    QTest::newRow("poly") << true << QList<int>();
    // Tracks 3 and 4 are in no entry: the loader gives them the two entries
    // left over, and the name edits go to those.
    QTest::newRow("poly, index repeated and past the channels") << true << QList<int>{1, 1, 40};
}

void TestSoundPerform::editorSaveRoundTrip()
{
    // The editor's save: bext lines per open file, iXML setters in memory,
    // then the names and one chunk rewrite; three rounds with growing texts.
    QFETCH(bool, poly);
    QFETCH(QList<int>, channelIndexes);
    TakeSpec spec = poly ? PolyTake(QStringLiteral("EDT001"), {0, 2, 3})
                         : MonoTake(QStringLiteral("EDT002"), {0, 2, 3});
    // Overrides the channel index of the first tracks only; an empty list keeps the written
    // defaults.
    for (int c = 0; c < channelIndexes.size(); ++c)
        spec.tracks[c].channelIndex = channelIndexes.at(c);
    // The files carry a slate, but the path is built from spec; the slate does not change the file
    // names.
    TakeSpec withSlate = spec;
    withSlate.slates = {{4800, QStringLiteral("AUTO")}};
    const WrittenTake written = WriteTake(m_czDay, withSlate);
    QList<QByteArray> audio;
    for (const QString& path : written.files)
        audio << AudioBytes(path);
    for (int round = 0; round < 3; ++round) {
        QSoundPerform take;
        QVERIFY(take.InitFilesZZ(TakePathOf(written, spec), QStringLiteral("WAV")));
        QCOMPARE(int(take.m_nTakeStatus), 0);
        QString names[24];
        for (int t = 0; t < 24; ++t)
            names[t] = QStringLiteral("R%1T%2").arg(round).arg(t) + QString(round * 200, QLatin1Char('z'));
        const QString scene = QStringLiteral("S%1").arg(round);
        const QString number = QString::number(round + 5);
        // Notes of 60, 960 and 1860 characters.
        const QString note = QString(60 + round * 900, QLatin1Char('n'));
        for (int slot = 0; slot < 24; ++slot) {
            QSoundFile& file = take.m_SndFile[slot];
            // Only present slots whose file opens get the bext and iXML edits, and each file is
            // closed before the next slot.
            if (take.m_pbPresent[slot] && file.Open(2)) {
                // The bext line gets the note cut to 49 characters and each name cut to 8. The
                // slot is passed as -1 for a poly file.
                QVERIFY(file.InsertInBextDescr(scene, QStringLiteral("p"), number, 0, note.left(49),
                                               QStringLiteral("11223344"), QStringLiteral("TP01"),
                                               poly ? -1 : slot, names[slot].left(8)));
                file.SetiXMLScene(slot, scene, 0, false, {}, {});
                file.SetiXMLTake(slot, QStringLiteral("p"), number, 0);
                file.SetiXMLNote(slot, note);
                file.SetiXMLCircled(slot, QStringLiteral("YES"));
                file.SetiXMLFamilyName(slot, poly, scene, QStringLiteral("p"), number, 0);
                file.Close();
            }
            // Every one of the 24 slots gets a name, absent slots included.
            take.SetiXMLTrackName(quint16(slot), names[slot]);
        }
        take.SetiXMLOrvexTracknames(names, false);
        // A single chunk rewrite writes all the edits made in memory above.
        QVERIFY(take.UpdateiXMLChunk());

        qint64 size = -1;
        for (int i = 0; i < written.files.size(); ++i) {
            const RiffInfo info = ReadRiffFile(written.files.at(i));
            // Checked after every round: the audio is untouched, the RIFF size field is
            // consistent, and all members share one size.
            QCOMPARE(info.data, audio.at(i));
            QCOMPARE(info.riffSize, quint32(info.fileSize - 8));
            if (size < 0)
                size = info.fileSize;
            QCOMPARE(info.fileSize, size);
        }
        QSoundPerform again;
        QVERIFY(again.InitFilesZZ(TakePathOf(written, spec), QStringLiteral("WAV")));
        QCOMPARE(int(again.m_nTakeStatus), 0);
        QCOMPARE(again.m_czScene, scene);
        QCOMPARE(again.m_czIxmlScene, scene);
        // The take indicator and number are stored apart and must join back to "p" followed by the
        // number.
        QCOMPARE(again.m_czTakeIndicator + again.m_czTakeNumber, QStringLiteral("p") + number);
        QCOMPARE(again.m_czUbits, QStringLiteral("11223344"));
        QCOMPARE(again.m_czTape, QStringLiteral("TP01"));
        QCOMPARE(again.m_czIxmlNote, note);
        // bext holds only the first 49 characters, while iXML holds the whole note.
        QCOMPARE(again.m_czBextNote, note.left(49));
        QCOMPARE(again.m_czCircled, QStringLiteral("YES"));
        for (int t : {0, 2, 3}) {
            QCOMPARE(again.m_czTrackName[t], names[t]);
            QCOMPARE(again.m_czTrackActive[t], QStringLiteral("YES"));
            // The grid survives the rewrite unchanged: slot 2 reads MIC_3=0x1,.
            QCOMPARE(again.m_czTrackInGrid[t], QStringLiteral("MIC_%1=0x1,").arg(t + 1));
        }
        QCOMPARE(again.m_czTrackActive[1], QStringLiteral("NO"));
        // The slate written at creation must survive every rewrite, automatic flag included.
        QCOMPARE(again.m_nSlateCount, 1u);
        QVERIFY(again.m_bAutoSlate);
    }
}

void TestSoundPerform::positionsPastFourGiBUseSixtyFourBits()
{
    QList<int> all;
    for (int t = 0; t < 24; ++t)
        all << t;
    TakeSpec spec = PolyTake(QStringLiteral("BIG001"), all);
    // Only 10 frames of real audio are built.
    spec.frames = 10;
    const QString path = m_czDay + PolyFileName(spec);
    // 24 channels x 3 bytes: 3 456 000 bytes a second; 1242 s fill 4 292 352 000 bytes.
    const quint32 dataSize = 1242u * 3456000u;
    // Gives the poly file a data chunk declared as dataSize bytes.
    QVERIFY(WriteSparseCopy(path, BuildPolyFile(spec), dataSize));
    QSoundPerform take;
    // chopped(4) removes ".WAV" to form the take path.
    QVERIFY(take.InitFilesZZ(path.chopped(4), QStringLiteral("WAV")));
    QCOMPARE(take.m_nDataSize, dataSize);
    QVERIFY(take.OpenFiles());
    // The data offset is read after OpenFiles.
    const qint64 dataStart = take.m_SndFile[0].m_nDataOffset;
    // 1241 s: 4 288 896 000 bytes in, beyond what a 32-bit signed offset holds.
    QCOMPARE(take.SetFilesOnData(1241), dataStart + qint64(1241) * 3456000);
    // 1243 s would pass 2^32 in 32-bit arithmetic and wrap into the audio: held at the data end.
    QCOMPARE(take.SetFilesOnData(1243), dataStart + qint64(dataSize));
    // Any larger request is also held at the data end.
    QCOMPARE(take.SetFilesOnData(4000000000u), dataStart + qint64(dataSize));
    char byte = 0;
    // At the data end one more byte can still be read.
    QCOMPARE(take.m_SndFile[0].LectureDataBin(&byte, -1, 1), 1);  // the iXML chunk header follows
    take.CloseFiles();
    // With the files closed no position can be set, and -1 is returned.
    QCOMPARE(take.SetFilesOnData(1), qint64(-1));
}

namespace {
// Records each forwarded call by name and reports a fixed state of 2, so forwarding can be seen
// from outside.
struct RecordingPlayer : ISfxPlayerLink {
    QStringList calls;
    // Logs "play null" if the take pointer passed is null.
    void play(void* take) override { calls << (take ? QStringLiteral("play") : QStringLiteral("play null")); }
    void StopAll() override { calls << QStringLiteral("stop"); }
    void toggleSuspendResume() override { calls << QStringLiteral("pause"); }
    short GetSfxState() const override { return 2; }
};
}

void TestSoundPerform::playerLinkForwards()
{
    QSoundPerform take;
    // Without a player link these calls do nothing, and the state reads 0.
    take.Play();
    take.Stop();
    take.PlayPause();
    QCOMPARE(take.GetPlayerState(), short(0));
    RecordingPlayer player;
    take.m_pSfxPlayer = &player;
    take.Play();
    take.PlayPause();
    take.Stop();
    // Calls are forwarded in the order made, one per call.
    QCOMPARE(player.calls, (QStringList{QStringLiteral("play"), QStringLiteral("pause"), QStringLiteral("stop")}));
    QCOMPARE(take.GetPlayerState(), short(2));
    QCOMPARE(take.GetAccuratePlayerState(), short(2));
    // ResetVariables must leave the player link in place.
    take.ResetVariables();
    QCOMPARE(take.m_pSfxPlayer, static_cast<ISfxPlayerLink*>(&player));

    // SetSample stores the position and emits exactly one signal carrying it.
    QSignalSpy spy(&take, &QSoundPerform::signal_SoundPerformSamplePosChanged);
    take.SetSample(4800);
    QCOMPARE(take.m_nSamplePos.load(), 4800u);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<unsigned long>(), 4800ul);
}

void TestSoundPerform::dayLoaderCachesItsResult()
{
    // The media root is the temporary folder; project and day folder names are passed apart below.
    const QString media = m_pDir->path();
    TakeSpec good = MonoTake(QStringLiteral("DAY001"), {0, 1, 2});
    TakeSpec poly = PolyTake(QStringLiteral("DAY002"), {0, 1});
    TakeSpec bad = MonoTake(QStringLiteral("DAY003"), {0});
    WriteTake(m_czDay, good);
    WriteTake(m_czDay, poly);
    // WrongFileKey damages DAY003 so that it cannot be loaded.
    const WrittenTake badFiles = WriteBrokenTake(m_czDay, bad, Breakage::WrongFileKey);

    QBwfMetadata metadata;
    // Both quick modes must give the same results: 0 loaded, 1 refused, 2 not found.
    for (bool quick : {true, false}) {
        QCOMPARE(metadata.SetupInit(media, QStringLiteral("PROJ.BR1"), QStringLiteral("2024-05-01.OVD"),
                                    QStringLiteral("DAY001"), quick, false),
                 0);
        QCOMPARE(int(metadata.SoundPerform()->m_nFileCount), 3);
        QCOMPARE(metadata.SoundPerform()->m_czTrackName[2], QStringLiteral("Trk3"));
        QCOMPARE(metadata.SetupInit(media, QStringLiteral("PROJ.BR1"), QStringLiteral("2024-05-01.OVD"),
                                    QStringLiteral("DAY002"), quick, false),
                 0);
        QVERIFY(metadata.SoundPerform()->m_bPolyTake);
        QCOMPARE(metadata.SetupInit(media, QStringLiteral("PROJ.BR1"), QStringLiteral("2024-05-01.OVD"),
                                    QStringLiteral("DAY003"), quick, false),
                 1);
        // Selected again: the refusal stands, even after the file was mended behind its back.
        QFile::remove(badFiles.files.first());
        WriteTake(m_czDay, bad);
        QCOMPARE(metadata.SetupInit(media, QStringLiteral("PROJ.BR1"), QStringLiteral("2024-05-01.OVD"),
                                    QStringLiteral("DAY003"), quick, false),
                 1);
        QCOMPARE(metadata.SetupInit(media, QStringLiteral("PROJ.BR1"), QStringLiteral("2024-05-01.OVD"),
                                    QStringLiteral("ZZZ999"), quick, false),
                 2);
        // Breaks DAY003 again so the second pass starts from the same files as the first.
        WriteBrokenTake(m_czDay, bad, Breakage::WrongFileKey);
    }
}

void TestSoundPerform::dayLoaderFindsEveryNamingForm()
{
    // The day listing names a take by its first file: a track file stands for
    // its family, any other file (a poly file, long names included) for itself.
    const QString media = m_pDir->path();
    TakeSpec polyUnderscore = PolyTake(QStringLiteral("LUP001"), {0, 1});
    polyUnderscore.nameStyle = NameStyle::LongUnderscore;
    TakeSpec polyEquals = PolyTake(QStringLiteral("LUP002"), {0, 1});
    polyEquals.nameStyle = NameStyle::LongEquals;
    TakeSpec monoUnderscore = MonoTake(QStringLiteral("LUP003"), {0, 4});
    monoUnderscore.nameStyle = NameStyle::LongUnderscore;
    TakeSpec monoLetters = MonoTake(QStringLiteral("LUP004"), {9, 10});
    monoLetters.numberStyle = TrackNumberStyle::OneChar;
    // Its track files the take, though a poly file of its name sorts first.
    TakeSpec monoBesidePoly = MonoTake(QStringLiteral("LUP005"), {0, 1});
    // A poly file named like LUP005's poly form sits beside its mono family; the family must still
    // be the take loaded.
    QVERIFY(WriteBytes(m_czDay + QStringLiteral("/LUP005PX.WAV"), BuildPolyFile(PolyTake(monoBesidePoly.id, {0, 1}))));
    // Pointers, so the specs edited above are the ones written and checked.
    const auto specs = {&polyUnderscore, &polyEquals, &monoUnderscore, &monoLetters, &monoBesidePoly};
    for (const TakeSpec* spec : specs)
        QVERIFY(!WriteTake(m_czDay, *spec).files.isEmpty());

    QBwfMetadata metadata;
    for (const TakeSpec* spec : specs) {
        QCOMPARE(metadata.SetupInit(media, QStringLiteral("PROJ.BR1"), QStringLiteral("2024-05-01.OVD"),
                                    spec->id, true, false),
                 0);
        const QSoundPerform* take = metadata.SoundPerform();
        QCOMPARE(take->m_bPolyTake, spec->poly);
        // A poly take counts one file, and a family counts one file per written track.
        QCOMPARE(int(take->m_nFileCount), spec->poly ? 1 : spec->tracks.size());
        QCOMPARE(take->IsLongName(), spec->nameStyle != NameStyle::Short);
        QCOMPARE(take->IsFullUnderscore(), spec->nameStyle == NameStyle::LongUnderscore);
    }
}

QTEST_GUILESS_MAIN(TestSoundPerform)
#include "test_soundperform.moc"

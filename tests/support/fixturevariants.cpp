/*
 * Builds test WAV files that depart from a recorder take's normal layout in named ways, and writes
 * them beside or in place of a take's files. A take's file comes as a chunk list. Faults inside
 * chunks are edited into that list before AssembleRiff; faults in the assembled header are patched
 * as bytes afterwards. BuildBrokenFile and WriteBrokenTake wrap this for each breakage.
 * BuildForeignFile and its wrappers make files of another maker from a ForeignSpec, controlling
 * chunk order, iXML encoding and exact total length. StrangerForms pairs take layouts with one odd
 * file name each, and WriteTakeBesideStranger writes the take and then makes that file as the
 * form's StrangerMade asks.
 */
#include "tests/support/fixturevariants.h"

#include "foundation/filekey.h"
#include "foundation/takenaming.h"
#include "tests/support/fixturesamples.h"
#include "tests/support/riffbytes.h"
#include "tests/support/riffreader.h"
#include "tests/support/takelayout.h"

#include <QDir>
#include <QFileInfo>
#include <QXmlStreamWriter>

#include <algorithm>

namespace fixture {

namespace {

// One entry per Breakage, in the enum's order. InfoOf reads this list by the enum's integer value,
// so an entry added, dropped or moved out of step with the enum gives every later value the wrong
// info.
const QList<BreakageInfo> kBreakages = {
    {Breakage::NoIxml, "no_ixml", 8, "not correctly closed: no iXML chunk", true},
    {Breakage::RiffSizeZero, "riff_size_zero", 8, "not correctly closed: RIFF size 0", true},
    {Breakage::RiffSizeWrong, "riff_size_wrong", 8, "not correctly closed: RIFF size too large", true},
    {Breakage::TruncatedData, "truncated_data", 8, "not correctly closed: data past the end; no crash", false},
    {Breakage::DataSizeZero, "data_size_zero", 8, "not correctly closed: empty data", false},
    {Breakage::DataSizeMax, "data_size_max", 8, "not correctly closed: data size 0xFFFFFFFF", false},
    {Breakage::NotOrvexReference, "not_orvex", 3, "not a recorder file: foreign reference", true},
    {Breakage::NoBext, "no_bext", 2, "not a recorder file: no bext", true},
    {Breakage::NotRiff, "not_riff", 1, "not a sound file", false},
    {Breakage::NotPcm16or24, "pcm8", 1, "not 16/24-bit PCM", false},
    {Breakage::IxmlNotParsable, "ixml_not_xml", 5, "iXML does not parse", true},
    {Breakage::IxmlWrongRoot, "ixml_wrong_root", 5, "iXML root is not BWFXML", true},
    {Breakage::NoMakerBlock, "no_maker_block", 6, "no ORVEX_BRISEL block", true},
    {Breakage::NoFileKey, "no_file_key", 7, "FILE_KEY missing", true},
    {Breakage::WrongFileKey, "wrong_file_key", 7, "FILE_KEY does not match", true},
    {Breakage::TrailingNuls, "trailing_nuls", 0, "valid: NULs after </BWFXML> are ignored", true},
    {Breakage::OddChunkPadded, "odd_chunk_padded", 0, "valid: odd chunk with pad byte walked", true},
    {Breakage::OddChunkUnpadded, "odd_chunk_unpadded", 0, "valid: odd chunk without pad byte walked", true},
    {Breakage::FortyUnknownChunks, "forty_unknown", 0, "valid: 40 unknown chunks before data walked", true},
    {Breakage::TwoIxmlChunks, "two_ixml", 0, "valid: the first iXML chunk read, a save retires the second", true},
    {Breakage::ChunkFlood, "chunk_flood", 1, "\"hasn't Data Chunk within its first 4096 chunks !\"", false},
    {Breakage::Rf64, "rf64", 1, "\"RF64 files are not supported !\"", false},
    {Breakage::TextFileNamedWav, "text_file", 1, "\"is not a sound file !\" reported", false},
    {Breakage::FamilyRateMismatch, "family_rate", -1, "InitFilesZZ false: rates differ", true},
    {Breakage::FamilySizeMismatch, "family_size", -1, "InitFilesZZ false: data sizes differ", true},
};

// These two breakages spoil a take through a second member rather than through a file's own bytes;
// BuildBrokenFile and WriteBrokenTake both pick file 1 for them.
bool IsFamilyBreakage(Breakage b)
{
    return b == Breakage::FamilyRateMismatch || b == Breakage::FamilySizeMismatch;
}

// The iXML text without its blank padding.
QByteArray IxmlCore(const ChunkBytes& ixml)
{
    QByteArray text = ixml.payload;
    // Only spaces are stripped, so padding made of NULs or other bytes is kept; an all-space
    // payload gives an empty result.
    while (text.endsWith(' '))
        text.chop(1);
    return text;
}

// Shorter text is padded with fill up to the old payload size, so the chunk and every offset after
// it keep their size. Text as long or longer replaces the payload as is and grows the chunk. E.g.
// a 512-byte payload given 300 bytes of text gets 212 fill bytes.
void ReplaceIxml(QList<ChunkBytes>& chunks, const QByteArray& text, char fill = ' ')
{
    ChunkBytes& ixml = chunks[IndexOfChunk(chunks, "iXML")];
    const int length = ixml.payload.size();
    ixml.payload = text.size() >= length ? text : text + QByteArray(length - text.size(), fill);
}

// Drops the first element from its opening tag through its closing tag. If the tag is absent, or
// no closing tag follows it, the text comes back unchanged; a tag with attributes is not matched,
// since the search is for the bare <tag>.
QByteArray WithoutElement(QByteArray text, const QByteArray& tag)
{
    const int start = text.indexOf("<" + tag + ">");
    const QByteArray close = "</" + tag + ">";
    const int end = text.indexOf(close, start);
    if (start >= 0 && end > start)
        text.remove(start, end + close.size() - start);
    return text;
}

// Makes one file of the take with the breakage applied; BuildBrokenFile passes -1 as trackIndex
// for a poly take. Chunk-level faults are edited into the list, then the list is assembled. Faults
// in the RIFF header or the overall layout are patched into the assembled bytes, because assembly
// would recompute the sizes they spoil. Breakages with no case here leave the file as built.
QByteArray BreakChunks(const TakeSpec& spec, int trackIndex, Breakage b)
{
    QList<ChunkBytes> chunks = TakeFileChunks(spec, trackIndex);
    const int dataAt = IndexOfChunk(chunks, "data");
    switch (b) {
    case Breakage::NoIxml:
        chunks.removeAt(IndexOfChunk(chunks, "iXML"));
        break;
    case Breakage::DataSizeZero:
        chunks[dataAt].payload.clear();
        break;
    case Breakage::DataSizeMax:
        // The header claims the largest 32-bit size while the payload keeps its real length.
        chunks[dataAt].sizeOverride = 0xFFFFFFFFLL;
        break;
    case Breakage::NotOrvexReference: {
        QByteArray& bext = chunks[IndexOfChunk(chunks, "bext")].payload;
        // Bytes 288 to 319 of the bext payload are the BWF OriginatorReference, after the 256-byte
        // Description and 32-byte Originator; a reference of another make is written there.
        PutText(bext, 288, 32, "SNDDEV 000123");
        break;
    }
    case Breakage::NoBext:
        chunks.removeAt(IndexOfChunk(chunks, "bext"));
        break;
    case Breakage::NotPcm16or24: {
        // Format 1 (PCM), one channel, 8 bits; the samples are rebuilt below to match.
        chunks[IndexOfChunk(chunks, "fmt ")].payload = FmtPayload(1, 1, spec.sampleRate, 8);
        QByteArray samples;
        for (qint64 f = 0; f < spec.frames; ++f)
            samples.append(char((SampleValue(0, f, 16) >> 8) + 128));
        chunks[dataAt].payload = samples;
        break;
    }
    case Breakage::IxmlNotParsable:
        // An XML declaration and root cut off inside a closing tag, so no parser can finish it;
        // ReplaceIxml pads it to the old payload size.
        ReplaceIxml(chunks, "<?xml version=\"1.0\"?>\n<BWFXML>\n <SCENE>12A</SCEN");
        break;
    case Breakage::IxmlWrongRoot: {
        QByteArray text = IxmlCore(chunks[IndexOfChunk(chunks, "iXML")]);
        text.replace("<BWFXML>", "<IXML>").replace("</BWFXML>", "</IXML>");
        ReplaceIxml(chunks, text);
        break;
    }
    case Breakage::NoMakerBlock:
        ReplaceIxml(chunks, WithoutElement(IxmlCore(chunks[IndexOfChunk(chunks, "iXML")]), "ORVEX_BRISEL"));
        break;
    case Breakage::NoFileKey:
        ReplaceIxml(chunks, WithoutElement(IxmlCore(chunks[IndexOfChunk(chunks, "iXML")]), "FILE_KEY"));
        break;
    case Breakage::WrongFileKey: {
        // A poly file (trackIndex below 0) holds every track as a channel, a mono file one.
        const quint16 channels = quint16(trackIndex < 0 ? spec.tracks.size() : 1);
        const quint32 dataSize = quint32(chunks[dataAt].payload.size());
        QByteArray text = IxmlCore(chunks[IndexOfChunk(chunks, "iXML")]);
        // The right key, computed from the payload as built, is swapped for one made with a data
        // size two bytes larger, so the key is well formed but does not match the file. If the key
        // is not spelt this way in the iXML, nothing is replaced.
        text.replace(MakeFileKey(dataSize, spec.sampleRate, spec.bits, channels).toLatin1(),
                     MakeFileKey(dataSize + 2, spec.sampleRate, spec.bits, channels).toLatin1());
        ReplaceIxml(chunks, text);
        break;
    }
    case Breakage::TrailingNuls:
        // The old padding length is refilled with NULs after the closing tag instead of spaces.
        ReplaceIxml(chunks, IxmlCore(chunks[IndexOfChunk(chunks, "iXML")]), '\0');
        break;
    case Breakage::OddChunkPadded:
    case Breakage::OddChunkUnpadded:
        // A 5-byte chunk after data; its third field is true only for OddChunkPadded, whose entry
        // describes the odd chunk with its pad byte.
        chunks.insert(dataAt + 1, ChunkBytes{"xtra", "ABCDE", b == Breakage::OddChunkPadded});
        break;
    case Breakage::FortyUnknownChunks:
        // Counting down while inserting at the same index puts the chunks in order un00 to un39
        // just before data, each with a 4-byte payload holding its number.
        for (int i = 39; i >= 0; --i)
            chunks.insert(dataAt, ChunkBytes{"un" + QByteArray::number(i).rightJustified(2, '0'), U32(quint32(i))});
        break;
    case Breakage::TwoIxmlChunks:
        // The copy goes last, after data, with the same payload as the first.
        chunks.append(chunks.at(IndexOfChunk(chunks, "iXML")));
        break;
    case Breakage::ChunkFlood:
        // 5000 empty chunks before data, more than the 4096 chunks named in this breakage's entry.
        for (int i = 0; i < 5000; ++i)
            chunks.insert(dataAt, ChunkBytes{"tiny", QByteArray()});
        break;
    default:
        break;
    }

    // Assembly sets the RIFF and chunk sizes; the cases below overwrite what it wrote.
    QByteArray bytes = AssembleRiff(chunks);
    switch (b) {
    case Breakage::RiffSizeZero:
        // Offset 4 is the RIFF size field.
        PutU32(bytes, 4, 0);
        break;
    case Breakage::RiffSizeWrong:
        // The declared size is 1000 bytes past the real remainder: a 10,000-byte file, whose
        // correct field is 9992, gets 10992.
        PutU32(bytes, 4, quint32(bytes.size() - 8 + 1000));
        break;
    case Breakage::NotRiff:
        // The big-endian RIFX tag in place of RIFF.
        bytes.replace(0, 4, "RIFX");
        break;
    case Breakage::Rf64:
        // Rebuilt from the same chunks in RF64 form, discarding the RIFF bytes.
        bytes = AssembleRf64(chunks, quint64(spec.frames));
        break;
    case Breakage::TruncatedData: {
        const RiffInfo info = ParseRiff(bytes);
        // Cuts the file halfway through the data payload: with data at offset 44 and 1000 bytes
        // long, 544 bytes remain.
        bytes.truncate(int(info.dataOffset + info.dataSize / 2));
        break;
    }
    default:
        break;
    }
    return bytes;
}

// A minimal iXML of another maker for one mono file: fixed scene 44 take 2, a FILE_SET of
// totalFiles files and one TRACK with the given channel index. FAMILY_UID is written only when
// familyUid is not empty. A null name gives "Mic <track>", while an empty, non-null name is
// written empty.
QByteArray ForeignIxml(int track, int totalFiles, const QString& familyName, const QString& name,
                       const QString& familyUid)
{
    QByteArray out;
    QXmlStreamWriter x(&out);
    x.setAutoFormatting(true);
    x.writeStartDocument();
    x.writeStartElement(QStringLiteral("BWFXML"));
    x.writeTextElement(QStringLiteral("IXML_VERSION"), QStringLiteral("1.5"));
    x.writeTextElement(QStringLiteral("SCENE"), QStringLiteral("44"));
    x.writeTextElement(QStringLiteral("TAKE"), QStringLiteral("2"));
    x.writeStartElement(QStringLiteral("FILE_SET"));
    x.writeTextElement(QStringLiteral("TOTAL_FILES"), QString::number(totalFiles));
    if (!familyUid.isEmpty())
        x.writeTextElement(QStringLiteral("FAMILY_UID"), familyUid);
    x.writeTextElement(QStringLiteral("FAMILY_NAME"), familyName);
    x.writeEndElement();
    x.writeStartElement(QStringLiteral("TRACK_LIST"));
    x.writeTextElement(QStringLiteral("TRACK_COUNT"), QStringLiteral("1"));
    x.writeStartElement(QStringLiteral("TRACK"));
    x.writeTextElement(QStringLiteral("CHANNEL_INDEX"), QString::number(track));
    x.writeTextElement(QStringLiteral("INTERLEAVE_INDEX"), QStringLiteral("1"));
    x.writeTextElement(QStringLiteral("NAME"), name.isNull() ? QStringLiteral("Mic %1").arg(track) : name);
    x.writeEndElement();
    x.writeEndElement();
    x.writeEndElement();
    x.writeEndDocument();
    return out;
}

}  // namespace

const QList<BreakageInfo>& Breakages()
{
    return kBreakages;
}

// Relies on kBreakages being in enum order.
const BreakageInfo& InfoOf(Breakage breakage)
{
    return kBreakages.at(int(breakage));
}

// member picks the mono member to build. It is ignored for a poly take, which has all tracks in
// one file, and for the family breakages, which build member 1. Those two build a valid file from
// a take changed in rate or length, so it disagrees with the other members rather than being
// faulty itself.
QByteArray BuildBrokenFile(const TakeSpec& spec, Breakage breakage, int member)
{
    TakeSpec changed = spec;
    // A plain text body, returned before any take is built.
    if (breakage == Breakage::TextFileNamedWav)
        return QByteArray("This is a text file, not a sound file.\r\n");
    if (breakage == Breakage::FamilyRateMismatch)
        changed.sampleRate = spec.sampleRate == 44100 ? 48000 : 44100;
    if (breakage == Breakage::FamilySizeMismatch)
        changed.frames = spec.frames / 2;
    // A size that cannot be walked past is tested with the data last, so the
    // iXML is still found and only the data is at fault.
    if (breakage == Breakage::TruncatedData || breakage == Breakage::DataSizeMax)
        changed.order = ChunkOrder::IxmlBeforeData;
    const int trackIndex = spec.poly ? -1 : (IsFamilyBreakage(breakage) ? 1 : member);
    return BreakChunks(changed, trackIndex, breakage);
}

WrittenTake WriteBrokenTake(const QString& dayFolder, const TakeSpec& spec, Breakage breakage)
{
    // The good take is written first; one of its files is then overwritten with the broken bytes
    // built from the same spec.
    WrittenTake written = WriteTake(dayFolder, spec);
    const int index = IsFamilyBreakage(breakage) ? 1 : 0;
    // A take with too few files, or a failed write, gives an empty WrittenTake; the files already
    // written stay on disk.
    if (index >= written.files.size()
        || !WriteBytes(written.files.at(index), BuildBrokenFile(spec, breakage)))
        return WrittenTake();
    return written;
}

// Without headersFirst the order is: leading chunks, fmt, bext, data, then iXML if any. With
// headersFirst it is: leading chunks, bext, iXML, fmt, data, and the iXML is padded out towards
// ixmlBytes.
QByteArray BuildForeignFile(const ForeignSpec& spec)
{
    QList<int> tracks;
    // Channel c gets the samples of track firstTrack + c.
    for (int c = 0; c < spec.channels; ++c)
        tracks << spec.firstTrack + c;
    // Format tag 0xFFFE (WAVE_FORMAT_EXTENSIBLE) or 1 (PCM).
    ChunkBytes fmt{"fmt ", FmtPayload(spec.extensible ? 0xFFFE : 1, quint16(spec.channels), spec.sampleRate,
                                      spec.bits)};
    // The added bytes total 24: 2 for cbSize, 2 for valid bits (the low byte, with a zero high
    // byte), 4 for the zero mask and 16 for the GUID.
    if (spec.extensible) {
        // cbSize 22, valid bits, no speaker mask, the PCM sub-format GUID.
        fmt.payload += QByteArray("\x16\x00", 2) + char(spec.bits) + QByteArray(5, '\0')
                       + QByteArray("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 16);
    }
    QList<ChunkBytes> chunks;
    for (const QPair<QByteArray, QByteArray>& chunk : spec.leading)
        chunks << ChunkBytes{chunk.first, chunk.second};
    if (!spec.headersFirst)
        chunks << fmt;
    if (spec.bext) {
        // The reference is cut to 32 bytes, the width of the bext OriginatorReference field.
        chunks << ChunkBytes{"bext", BextPayload(spec.description.toLatin1(), spec.originator.toLatin1(),
                                                 spec.originatorReference.toLatin1().left(32), "2024-05-01",
                                                 "09:30:00", spec.timeReference)};
    }
    QString ixml = spec.ixml;
    // Only in header-first order does an empty iXML get a default one, for track firstTrack + 1 in
    // a one-file set.
    if (spec.headersFirst && ixml.isEmpty())
        ixml = QString::fromUtf8(ForeignIxml(spec.firstTrack + 1, 1, QStringLiteral("44/2"), QString(), spec.familyUid));
    QByteArray text;
    if (spec.ixmlUtf16) {
        // UTF-16LE: the FF FE byte order mark, then each code unit low byte first; e.g. '<'
        // (0x003C) gives 3C 00.
        text = QByteArray("\xff\xfe", 2);
        for (const QChar c : ixml)
            text += char(c.unicode() & 0xFF) + QByteArray(1, char(c.unicode() >> 8));
    } else {
        text = ixml.toUtf8();
    }
    if (spec.headersFirst) {
        const QByteArray space = spec.ixmlUtf16 ? QByteArray(" \0", 2) : QByteArray(" ");
        // Spaces are added while a whole one still fits. UTF-8 text ends exactly at ixmlBytes;
        // UTF-16 text ends at the largest even size not above it. Text already longer is left as
        // is.
        while (text.size() + space.size() <= spec.ixmlBytes)
            text += space;
    }
    // An odd text gets one more space, so the iXML payload has even length.
    if (text.size() & 1)
        text.append(' ');
    if (spec.headersFirst)
        chunks << ChunkBytes{"iXML", text} << fmt;
    chunks << ChunkBytes{"data", SampleBytes(tracks, 0, spec.frames, spec.bits)};
    // An empty UTF-8 iXML means no iXML chunk here; a UTF-16 one holds at least the byte order
    // mark, so its chunk is written.
    if (!spec.headersFirst && !text.isEmpty())
        chunks << ChunkBytes{"iXML", text};
    return AssembleRiff(chunks);
}

bool WriteForeignFile(const QString& path, const ForeignSpec& spec)
{
    return WriteBytes(path, BuildForeignFile(spec));
}

// Builds a foreign file of exactly length bytes by choosing the frame count and filling the rest
// with a zeroed JUNK chunk. Returns empty when length is below the frameless file plus an empty
// JUNK header, or when channels and bits give no whole byte per frame.
QByteArray BuildForeignFileOfLength(ForeignSpec spec, qint64 length)
{
    const int frameBytes = spec.channels * (spec.bits / 8);
    spec.frames = 0;
    const qint64 bare = BuildForeignFile(spec).size() + 8;   // with an empty JUNK chunk
    if (length < bare || frameBytes <= 0)
        return QByteArray();
    // As many whole frames as fit after the frameless file and the JUNK header.
    spec.frames = quint32((length - bare) / frameBytes);
    // Whole chunks without padding: an odd data size is padded by a byte.
    while (spec.frames > 0 && (length - BuildForeignFile(spec).size()) % 2 != 0)
        --spec.frames;
    // E.g. if the frameless file is 192 bytes, 1000 bytes of mono 24-bit give 266 frames (798 data
    // bytes). That makes a 990-byte file, and 1000 - 990 - 8 leaves a JUNK payload of 2 bytes.
    const qint64 rest = length - BuildForeignFile(spec).size() - 8;
    if (rest < 0 || rest % 2 != 0)
        return QByteArray();
    // Prepended, so JUNK comes before any leading chunks the spec already had.
    spec.leading.prepend({QByteArray("JUNK"), QByteArray(int(rest), '\0')});
    return BuildForeignFile(spec);
}

// Writes count mono files of another maker, named root_k.WAV for k from firstTrack + 1 upward,
// without zero padding. Each file has bext and an iXML naming it as file k of a family of count,
// with its track name taken from trackNames by position in the family. The first failed write ends
// the loop with an empty list and leaves earlier files on disk.
QStringList WriteForeignMonoFamily(const QString& folder, const QString& root, int count,
                                   const QString& familyName, const ForeignSpec& base)
{
    QStringList paths;
    for (int k = base.firstTrack + 1; k <= base.firstTrack + count; ++k) {
        ForeignSpec spec = base;
        spec.channels = 1;
        spec.firstTrack = k - 1;
        spec.bext = true;
        spec.ixml = QString::fromUtf8(ForeignIxml(k, count, familyName,
                                                  base.trackNames.value(k - 1 - base.firstTrack), base.familyUid));
        const QString path = QDir(folder).absoluteFilePath(QStringLiteral("%1_%2.WAV").arg(root).arg(k));
        if (!WriteForeignFile(path, spec))
            return QStringList();
        paths << path;
    }
    return paths;
}

// Built once, on the first call, by the immediately called lambda that initialises the
// function-local static; later calls return the same list.
const QList<StrangerForm>& StrangerForms()
{
    static const QList<StrangerForm> forms = [] {
        // A mono take of the given id on slots 0 to tracks - 1, every track with the same
        // separator and number style; the variants below then change one track each.
        const auto take = [](const char* id, int tracks, char separator, TrackNumberStyle style) {
            QList<int> slotList;
            for (int t = 0; t < tracks; ++t)
                slotList << t;
            TakeSpec spec = MonoTake(QString::fromLatin1(id), slotList);
            spec.numberStyle = style;
            for (TrackSpec& track : spec.tracks)
                track.separator = separator;
            return spec;
        };
        const TrackNumberStyle two = TrackNumberStyle::TwoDigit;
        TakeSpec mixed = take("LEN650", 4, '#', two);
        mixed.tracks[1].separator = '_';
        TakeSpec lastApart = take("LEN656", 5, '_', two);
        lastApart.tracks[4].separator = '-';
        TakeSpec otherApart = take("LEN657", 5, '_', two);
        otherApart.tracks[4].separator = '-';
        TakeSpec hashFirst = take("LEN655", 5, '_', two);
        hashFirst.tracks[0].separator = '#';
        TakeSpec cutApart = take("LEN953", 4, '_', two);
        cutApart.tracks[3].separator = '#';
        TakeSpec firstAndNinth = take("LEN839", 2, '#', two);
        // Two tracks on slots 0 and 8, leaving slots 1 to 7 free.
        firstAndNinth.tracks[1].slot = 8;
        TakeSpec tenthHash = take("LEN856", 10, '_', two);
        tenthHash.tracks[9].separator = '#';
        TakeSpec emptyApart = take("LEN699", 5, '_', two);
        emptyApart.tracks[4].separator = '-';
        // Trailing fields left out of an entry take the struct's defaults.
        return QList<StrangerForm>{
            {"'-' members, '_' stranger", take("LEN642", 5, '-', two), "LEN642_05.WAV", true},
            {"one-character members", take("LEN647", 4, '_', TrackNumberStyle::OneChar), "LEN647_01.WAV", true},
            {"'#' members", take("LEN648", 4, '#', two), "LEN648_01.WAV", true},
            {"one-character stranger", take("LEN638", 4, '_', two), "LEN638_1.WAV", true},
            {"track 25", take("LEN640", 4, '_', two), "LEN640_25.WAV", true},
            {"letter track", take("LEN641", 4, '_', two), "LEN641_A.WAV", false},
            {"two-digit stranger among one-character members", take("LEN649", 10, '_', TrackNumberStyle::OneChar),
             "LEN649_10.WAV", true},
            {"mixed separators", mixed, "LEN650+02.WAV", true},
            {"stranger in the others' form, its slot's member in another", lastApart, "LEN656_05.WAV", true},
            {"'#' first member, '-' stranger", hashFirst, "LEN655-05.WAV", true},
            {"another take's file", take("LEN651", 5, '_', two), "LEN651-05.WAV", true, StrangerMade::OtherTake},
            {"another take's file in the others' form, its slot's member in another", otherApart, "LEN657_05.WAV",
             true, StrangerMade::OtherTake},
            {"another take's file, lower case", take("LEN658", 5, '_', two), "len658-02.WAV", true,
             StrangerMade::OtherTake, true},
            {"a copy of a member", take("LEN652", 5, '_', two), "LEN652-04.WAV", true, StrangerMade::CopyOfMember},
            {"an empty file", take("LEN653", 4, '_', two), "LEN653-03.WAV", true, StrangerMade::Empty},
            {"data before fmt, no bext", take("LEN654", 4, '_', two), "LEN654-03.WAV", true, StrangerMade::DataFirst},
            {"another recording of the take's name", take("LEN924", 4, '_', two), "LEN924-04.WAV", true,
             StrangerMade::OtherRecording},
            {"a copy cut short in the others' form, its slot's member in another", cutApart, "LEN953_04.WAV", true,
             StrangerMade::CutCopy},
            {"an empty file in the others' form, its slot's member in another", emptyApart, "LEN699_05.WAV", true,
             StrangerMade::Empty},
            {"a member whose bext another program blanked", take("LEN911", 4, '_', two), "LEN911_04.WAV", false,
             StrangerMade::BlankedBext, false, true},
            {"another take's file in a member's place", take("LEN926", 4, '_', two), "LEN926_03.WAV", false,
             StrangerMade::OtherTake, false, true},
            {"another take's file in a free slot", take("LEN744", 4, '_', two), "LEN744_05.WAV", true,
             StrangerMade::OtherTake},
            {"another maker's file in a free slot", take("LEN666", 4, '_', two), "LEN666_05.WAV", true},
            {"another take's file in a free slot, named before the members", take("LEN745", 4, '_', two),
             "LEN745#05.WAV", true, StrangerMade::OtherTake},
            {"a take renamed by hand beside another take's file in a free slot", take("LEN836", 4, '_', two),
             "LEN836_05.WAV", true, StrangerMade::OtherTake, false, false, "REC836"},
            {"a take renamed by hand beside another take's file in a free slot, named before its files",
             take("LEN837", 4, '_', two), "LEN837-05.WAV", true, StrangerMade::OtherTake, false, false, "REC837"},
            {"a copy of a member in a free slot", take("LEN818", 4, '_', two), "LEN818_05.WAV", true,
             StrangerMade::CopyOfMember, false, false, nullptr, 3},
            {"a copy of a member in a free slot, named before the members", take("LEN854", 4, '_', two),
             "LEN854-05.WAV", true, StrangerMade::CopyOfMember, false, false, nullptr, 1},
            {"a member cut short in its head by an interrupted copy", take("LEN838", 4, '_', two), "LEN838_01.WAV",
             false, StrangerMade::CutMember, false, true},
            {"a copy in another form beside a dead link under a third slot", firstAndNinth, "LEN839_09.WAV", true,
             StrangerMade::CopyOfMember, false, false, nullptr, 1, 0},
            {"another maker's file in a member's other form, a link to nothing in its place", take("LEN841", 4, '_', two),
             "LEN841-02.WAV", false, StrangerMade::OtherMaker, false, true, nullptr, -1, 1},
            {"a take renamed by hand beside as many files of another take in its free slots",
             take("LEN850", 4, '_', two), "LEN850_05.WAV", true, StrangerMade::OtherTake, false, false, "REC850", -1,
             -1, 3, true},
            {"a take renamed by hand, three files beside four of another take in its free slots",
             take("LEN851", 3, '_', two), "LEN851_04.WAV", true, StrangerMade::OtherTake, false, false, "REC851", -1,
             -1, 3, true},
            {"a take renamed by hand whose second file is cut short in its head", take("LEN877", 2, '_', two),
             "LEN877_02.WAV", false, StrangerMade::CutMember, false, true, "REC877"},
            {"another take's file under the letter of a member's track", tenthHash, "LEN856_A.WAV", false,
             StrangerMade::OtherTake},
            {"a copy of a member under the letter of its track", take("LEN857", 10, '_', two), "LEN857#A.WAV", false,
             StrangerMade::CopyOfMember},
            {"a symbolic link to a member in a free slot", take("LEN852", 4, '_', two), "LEN852_05.WAV", true,
             StrangerMade::LinkToMember, false, false, nullptr, 3},
            {"a symbolic link to a member in its other form", take("LEN853", 4, '_', two), "LEN853-02.WAV", true,
             StrangerMade::LinkToMember, false, false, nullptr, 1},
        };
    }();
    return forms;
}

// True only when the stranger is a copy of or link to a member, or a foreign file when asLong,
// named with '_' and a two-digit number for a slot 0 to 23 that no track of the take uses. E.g.
// LEN818_05.WAV, a copy beside tracks on slots 0 to 3, gives slot 4 and true; LEN854-05.WAV fails
// on its '-'.
bool ListedWithTakeUntilLoaded(const StrangerForm& form, bool asLong)
{
    const QString base = QFileInfo(form.stranger).completeBaseName();
    // A name ending in a letter, such as _A, reads as 0, giving slot -1 and so false.
    const int slot = base.right(2).toInt() - 1;
    return ((asLong && form.made == StrangerMade::OtherMaker) || form.made == StrangerMade::CopyOfMember
            || form.made == StrangerMade::LinkToMember)
           && base.at(base.size() - 3) == QLatin1Char('_')
           && slot >= 0 && slot < 24
           && std::none_of(form.take.tracks.begin(), form.take.tracks.end(),
                           [slot](const TrackSpec& track) { return track.slot == slot; });
}

namespace {
// Another take's file of this recorder for the track (0..) of the take's
// stranger form: named for a slot the take does not use, the other take
// has it, and is of another length (of the members' beside a take renamed).
// With further strangers (alike), the other take is the stranger's tracks,
// as many as the take's or more, its files of the members' very length.
QByteArray OtherTakeTrack(const StrangerForm& form, int track)
{
    TakeSpec other = form.take;
    // The other take's id keeps this one's digits: LEN744 becomes OTH744.
    other.id = QStringLiteral("OTH") + form.take.id.mid(3);
    if (form.alike) {
        const int first = QFileInfo(form.stranger).completeBaseName().right(2).toInt() - 1;
        other.tracks.clear();
        // Slots first to first + alike, which is alike + 1 tracks in all, each a copy of the
        // take's last track without a name. The file built is the one at track's place among them;
        // e.g. with first 4, track 4 is index 0.
        for (int slot = first; slot <= first + form.alike; ++slot) {
            TrackSpec extra = form.take.tracks.last();
            extra.slot = slot;
            extra.name.clear();
            other.tracks << extra;
        }
        return BuildMonoFile(other, track - first);
    }
    other.note = QStringLiteral("Another take");
    // The extra length applies only when the stranger's track lies beyond the take and the take
    // was not renamed by hand; e.g. 48000 frames become 72000.
    if (other.tracks.size() <= track && !form.recordedAs)
        other.frames += other.frames / 2;
    // Tracks are added on consecutive slots until the stranger's track exists.
    while (other.tracks.size() <= track) {
        TrackSpec extra = other.tracks.last();
        extra.slot = other.tracks.size();
        extra.name.clear();
        other.tracks << extra;
    }
    return BuildMonoFile(other, track);
}
}  // namespace

// Writes the form's take into folder, then the stranger file. Returns the take's files that are
// still members, or an empty list when any step fails; files already written stay. The stranger's
// bytes depend on form.made. Empty and LinkToMember return straight after their own write; every
// other case shares the final write.
QStringList WriteTakeBesideStranger(const QString& folder, const StrangerForm& form, bool asLong)
{
    const WrittenTake written = WriteTake(folder, form.take);
    // A partial write of the take counts as failure.
    if (written.files.size() != form.take.tracks.size())
        return QStringList();
    // Renamed by hand: its files' bext still names the take they were recorded as.
    for (int i = 0; form.recordedAs && i < written.files.size(); ++i) {
        QByteArray bytes = ReadBytes(written.files.at(i));
        if (!NameTakeInBext(&bytes, form.take.id, QString::fromLatin1(form.recordedAs))
            || !WriteBytes(written.files.at(i), bytes))
            return QStringList();
    }
    // The link in place of the member of its name, if one is there.
    QStringList files = written.files;
    if (form.deadLinkTrack >= 0) {
        // The member's name with a two-digit track number: deadLinkTrack 0 gives <id>_01.WAV.
        const QString link = QDir(folder).absoluteFilePath(
            QStringLiteral("%1_%2.WAV").arg(form.take.id).arg(form.deadLinkTrack + 1, 2, 10, QLatin1Char('0')));
        // A member of that name is deleted and dropped from the list. The link points at gone.WAV,
        // which nothing here creates, and QFile::link fails while a file still holds the name.
        if ((files.removeAll(link) > 0 && !QFile::remove(link))
            || !QFile::link(QDir(folder).absoluteFilePath(QStringLiteral("gone.WAV")), link))
            return QStringList();
    }
    // The take's track the stranger is named for (slots 0.. in order), as the loader reads its name.
    const int track = TakeNaming::LoadTrackSlot(QFileInfo(form.stranger).completeBaseName());
    // A mono foreign file with bext, its other fields at their defaults.
    ForeignSpec spec;
    spec.channels = 1;
    spec.bext = true;
    QByteArray bytes;
    switch (form.made) {
    case StrangerMade::OtherMaker:
        // With asLong, the foreign file matches the first member's size in bytes.
        bytes = asLong ? BuildForeignFileOfLength(spec, QFileInfo(written.files.first()).size())
                       : BuildForeignFile(spec);
        break;
    case StrangerMade::OtherTake:
        bytes = OtherTakeTrack(form, track);
        for (int k = 1; k <= form.alike; ++k) {
            // Further files of the other take follow on the next numbers: for track 4 and alike 3,
            // LEN850_05.WAV is followed by LEN850_06, _07 and _08.
            const QString name = QStringLiteral("%1%2.WAV")
                                     .arg(QFileInfo(form.stranger).completeBaseName().chopped(2))
                                     .arg(track + 1 + k, 2, 10, QLatin1Char('0'));
            if (!WriteBytes(QDir(folder).absoluteFilePath(name), OtherTakeTrack(form, track + k)))
                return QStringList();
        }
        break;
    case StrangerMade::CopyOfMember:
        // copyOf, when 0 or more, picks the member to copy; otherwise it is the member of the
        // stranger's own track.
        bytes = ReadBytes(written.files.value(form.copyOf >= 0 ? form.copyOf : track));
        break;
    case StrangerMade::LinkToMember:
        // Returns straight away, so the inPlace filtering below is not applied.
        return QFile::link(written.files.value(form.copyOf >= 0 ? form.copyOf : track),
                           QDir(folder).absoluteFilePath(form.stranger))
                   ? files
                   : QStringList();
    case StrangerMade::CutMember:
        // Only the first 100 bytes: a header cut short.
        bytes = ReadBytes(written.files.value(track)).left(100);
        break;
    case StrangerMade::OtherRecording: {
        // The member's headers over other samples.
        bytes = ReadBytes(written.files.value(track));
        const RiffInfo riff = ParseRiff(bytes);
        // Every data byte is XORed with 0x5A, keeping the headers and the length; applying the
        // same XOR again would restore the samples.
        for (qint64 i = riff.dataOffset; i < riff.dataOffset + riff.data.size(); ++i)
            bytes[int(i)] = char(bytes.at(int(i)) ^ 0x5A);
        break;
    }
    case StrangerMade::CutCopy: {
        const QByteArray member = ReadBytes(written.files.value(track));
        // The first half of the member, rounded down.
        bytes = member.left(member.size() / 2);
        break;
    }
    case StrangerMade::BlankedBext: {
        bytes = ReadBytes(written.files.value(track));
        // Offset of the bext OriginatorReference: 8 for the chunk header, then the 256-byte
        // Description and 32-byte Originator. The first occurrence of "bext" in the file is taken
        // as the chunk id.
        const int reference = bytes.indexOf("bext") + 8 + 256 + 32;
        bytes.replace(reference, 32, QByteArray(32, '\0'));
        break;
    }
    case StrangerMade::Empty:
        // A zero-byte file; returns straight away, like LinkToMember.
        return WriteBytes(QDir(folder).absoluteFilePath(form.stranger), QByteArray()) ? files : QStringList();
    case StrangerMade::DataFirst:
        bytes = AssembleRiff(
            {ChunkBytes{"data", QByteArray(4800 * 3, '\x10')}, ChunkBytes{"fmt ", FmtPayload(1, 1, 48000, 24)}});
        break;
    }
    // Empty bytes count as failure, so no stranger is written empty here.
    if (bytes.isEmpty() || !WriteBytes(QDir(folder).absoluteFilePath(form.stranger), bytes))
        return QStringList();
    // When inPlace, the stranger took a member's name, so that member's path is dropped from the
    // list; walking backwards keeps the indices valid as items go.
    for (int i = files.size() - 1; form.inPlace && i >= 0; --i) {
        if (QFileInfo(files.at(i)).fileName() == form.stranger)
            files.removeAt(i);
    }
    return files;
}

}  // namespace fixture

/*
 * Reads and rewrites keyword settings files, where a keyword line is followed by one value line of
 * '|'-ended fields. QFileRead scans from the top for a keyword and keeps the next line; Extract
 * then splits only that stored line, so FindKeyword must come first. SetLines reads the source
 * bytes and builds the new text through KeywordText and WithValues. It skips the write when
 * nothing changed, and otherwise checks the folder and replaces the file whole. Refused texts are
 * remembered per file in one mutex-guarded table, so that RefusalTold::Once tells a repeated
 * refusal only once.
 */
#include "foundation/keywordfile.h"

#include "foundation/messageloging.h"
#include "foundation/platform/diskprobes.h"
#include "foundation/safeoutput.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QVector>

#include <mutex>

namespace {
constexpr qint64 kMaxLineBytes = 512;
const char kLineEnd[] = "\r\n";

QByteArray WithoutLineEnd(QByteArray line)
{
    // Strips the whole trailing run of CR and LF, so "a\r\n" and "a\n\r" both give "a"; a CR
    // inside the line stays.
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line;
}

void AppendLine(QByteArray* target, const QByteArray& line)
{
    target->append(line);
    // Every written line ends with CR LF, whatever the source used, so a file with LF-only lines
    // comes back as CR LF throughout.
    target->append(kLineEnd, 2);
}

using tyLines = QList<QPair<QByteArray, QByteArray>>;

// Appends each keyword not yet written and its value line.
void AppendMissing(QByteArray* target, const tyLines& lines, const QVector<bool>& written)
{
    // Keeps the caller's order, so missing keywords are appended in the order they were given.
    for (int k = 0; k < lines.size(); ++k) {
        if (!written.at(k)) {
            AppendLine(target, lines.at(k).first);
            AppendLine(target, lines.at(k).second);
        }
    }
}

// The file's lines with the value line after each keyword's first line
// replaced, and the keywords absent appended with their values.
QByteArray WithValues(const QByteArray& source, const tyLines& lines)
{
    QByteArray target;
    target.reserve(source.size() + 256);
    QVector<bool> replaced(lines.size(), false);
    // Index into lines of the keyword whose value replaces the next line read; -1 while none is
    // pending.
    int replaceNext = -1;
    for (int start = 0; start < source.size();) {
        int end = source.indexOf('\n', start);
        end = end < 0 ? source.size() : end + 1;
        const QByteArray line = WithoutLineEnd(source.mid(start, end - start));
        start = end;
        // The line after a matched keyword is dropped whatever it holds, even a blank line or
        // another keyword.
        if (replaceNext >= 0) {
            AppendLine(&target, lines.at(replaceNext).second);
            replaceNext = -1;
            continue;
        }
        AppendLine(&target, line);
        // Only the first not-yet-used entry equal to the line is taken. With entries {A,1},{A,2},
        // the file's first A gets 1 and its second A gets 2; a third A keeps its own value line.
        for (int k = 0; k < lines.size() && replaceNext < 0; ++k) {
            if (!replaced.at(k) && line == lines.at(k).first) {
                replaced[k] = true;
                replaceNext = k;
            }
        }
    }
    // A keyword on the last line had no value line yet.
    if (replaceNext >= 0)
        AppendLine(&target, lines.at(replaceNext).second);
    AppendMissing(&target, lines, replaced);
    return target;
}

// One line of the file: a line break inside would shift every later keyword.
QByteArray SingleLine(const QString& text)
{
    // The same local 8-bit encoding QFileRead compares against.
    QByteArray bytes = text.toLocal8Bit();
    bytes.replace('\r', ' ');
    bytes.replace('\n', ' ');
    return bytes;
}

// The text each settings file refused at its last write, told then.
struct tyRefusedWrites {
    std::mutex mutex;
    QHash<QString, QByteArray> texts;
};

tyRefusedWrites& RefusedWrites()
{
    // A function-local static is built once on first call, even if first calls happen at the same
    // time.
    static tyRefusedWrites refused;
    return refused;
}

// Records the refusal of text by file; false when the last refusal was
// the same.
bool FirstRefusal(const QString& file, const QByteArray& text)
{
    tyRefusedWrites& refused = RefusedWrites();
    std::lock_guard<std::mutex> guard(refused.mutex);
    // Keyed by the path string as given, so two spellings of one file count apart.
    const auto last = refused.texts.constFind(file);
    if (last != refused.texts.constEnd() && *last == text)
        return false;
    // A different refused text replaces the stored one, so it is told again and becomes the new
    // text to compare.
    refused.texts.insert(file, text);
    return true;
}

void ForgetRefusal(const QString& file)
{
    tyRefusedWrites& refused = RefusedWrites();
    std::lock_guard<std::mutex> guard(refused.mutex);
    refused.texts.remove(file);
}

void ReportOpenTargetFailure()
{
    SendUserMessage(QStringLiteral("Settings file"), QStringLiteral("Unable to open target file !"));
}
}

QFileRead::QFileRead(const QString& name) : QFile(name) {}

bool QFileRead::ReadLimitedLine(QByteArray* line)
{
    if (atEnd())
        return false;
    QByteArray head = readLine(kMaxLineBytes + 1);
    if (head.isEmpty())
        return false;
    // No LF means an over-long line or a last line without an end; in the latter case getChar
    // meets the end at once.
    if (!head.endsWith('\n')) {
        // Skip the rest of an over-long line so it is not taken for lines of its own.
        char c = 0;
        while (getChar(&c) && c != '\n') {
        }
    }
    head = WithoutLineEnd(head);
    // A head of 513 bytes without a line end is cut back to the limit here.
    if (head.size() > kMaxLineBytes)
        head.truncate(kMaxLineBytes);
    *line = head;
    return true;
}

bool QFileRead::FindKeyword(const QString& keyword)
{
    // Cleared first, so every false return leaves Extract with nothing to split.
    m_czValueLine.clear();
    if (!isOpen()) {
        MyQDebug("File not open !\n");
        return false;
    }
    // Each search starts at the top, so keywords can be asked for in any order; only the first
    // matching line counts.
    if (!seek(0))
        return false;
    const QByteArray wanted = keyword.toLocal8Bit();
    QByteArray line;
    while (ReadLimitedLine(&line)) {
        if (line != wanted)
            continue;
        // A keyword on the last line, or followed by an empty line, still returns true but leaves
        // the value line empty.
        if (ReadLimitedLine(&line) && !line.isEmpty()) {
            // The added '|' makes the last field readable: "a|b" becomes "a|b|", and Extract(1)
            // gives "b".
            if (!line.endsWith('|'))
                line.append('|');
            m_czValueLine = line;
        }
        return true;
    }
    return false;
}

bool QFileRead::Extract(int n, QString* value)
{
    if (!isOpen() || n < 0 || m_czValueLine.isEmpty() || m_czValueLine.startsWith('#'))
        return false;
    int start = 0;
    // For "x|yy|z|" and n = 1, the first bar is at 1, so start = 2; end is 4, giving "yy".
    for (int field = 0; field < n; ++field) {
        const int bar = m_czValueLine.indexOf('|', start);
        if (bar < 0)
            return false;
        start = bar + 1;
    }
    const int end = m_czValueLine.indexOf('|', start);
    if (end < 0)
        return false;
    // A null value only tests that the field exists.
    if (value)
        *value = QString::fromLocal8Bit(m_czValueLine.mid(start, end - start));
    return true;
}

bool SetLine(const QString& file, const QString& keyword, const QString& value, RefusalTold told,
             const QString& from)
{
    return SetLines(file, {{keyword, value}}, told, from);
}

bool SetLines(const QString& file, const QList<QPair<QString, QString>>& keywordValues, RefusalTold told,
              const QString& from)
{
    const QFileInfo info(file);
    const QString sourcePath = from.isEmpty() ? file : from;
    // A missing source counts as empty, so the text is only the appended keywords.
    const bool sourceExists = QFileInfo::exists(sourcePath);
    QByteArray old;
    if (sourceExists) {
        QFile source(sourcePath);
        if (!source.open(QIODevice::ReadOnly) || (old = source.readAll(), source.error() != QFileDevice::NoError)) {
            SendUserMessage(QStringLiteral("Settings file"), QStringLiteral("Unable to open source file !\n"));
            return false;
        }
    }
    const QByteArray text = KeywordText(old, keywordValues);
    // The file holds them already: nothing is written, and a full or
    // locked card has nothing to refuse.
    if (sourceExists && text == old)
        return true;
    if (!IsWritablePath(info.absolutePath()) || (info.exists() && !IsWritablePath(file))) {
        // Once suppresses only a repeat of the same text for this file; Always tells it, yet still
        // records it.
        if (FirstRefusal(file, text) || told == RefusalTold::Always)
            ReportOpenTargetFailure();
        return false;
    }
    bool replaced = false;
    const QString why = ReplaceFileWhole(file, text, &replaced);
    if (why.isEmpty()) {
        // Success clears the record, so a later refusal of the same text is told again.
        ForgetRefusal(file);
        return true;
    }
    if (FirstRefusal(file, text) || told == RefusalTold::Always)
        TellSettingsNotWritten(file, why, info.exists(), replaced);
    return false;
}

QByteArray KeywordText(const QByteArray& source, const QList<QPair<QString, QString>>& keywordValues)
{
    // With no entries the source comes back untouched, line ends included.
    if (keywordValues.isEmpty())
        return source;
    tyLines lines;
    for (const QPair<QString, QString>& line : keywordValues)
        lines.append({SingleLine(line.first), SingleLine(line.second)});
    return WithValues(source, lines);
}

QByteArray WithoutKeyword(const QByteArray& source, const QString& keyword)
{
    const QByteArray wanted = SingleLine(keyword);
    QByteArray kept;
    bool skipValue = false;
    for (int start = 0; start < source.size();) {
        int end = source.indexOf('\n', start);
        end = end < 0 ? source.size() : end + 1;
        const QByteArray line = source.mid(start, end - start);
        start = end;
        // A keyword line and the line after it are dropped; skipValue then resets, so a value line
        // equal to the keyword is not taken as another keyword. Every occurrence goes, and kept
        // lines keep their own line ends.
        const bool dropped = skipValue || WithoutLineEnd(line) == wanted;
        skipValue = !skipValue && dropped;
        if (!dropped)
            kept.append(line);
    }
    return kept;
}

QString SettingsNotWrittenText(const QString& file, const QString& why, bool existed, bool replaced)
{
    // One line: what the file holds now, and why.
    const QString shown = QDir::toNativeSeparators(file);
    QString text;
    // replaced comes before existed: once the new content took the name, the old settings are
    // gone.
    if (replaced)
        text = QStringLiteral("Unable to replace target file ! %1 holds the new settings, which may not be on the "
                              "disk yet (%2).");
    else if (existed)
        text = QStringLiteral("Unable to write target file ! %1 keeps its previous settings (%2).");
    else
        text = QStringLiteral("Unable to write target file ! %1 was not written (%2).");
    // Both placeholders are filled in one pass, so a '%' in the path or in why is not substituted
    // again.
    return text.arg(shown, why);
}

void TellSettingsNotWritten(const QString& file, const QString& why, bool existed, bool replaced)
{
    SendUserMessage(QStringLiteral("Settings file"), SettingsNotWrittenText(file, why, existed, replaced));
}

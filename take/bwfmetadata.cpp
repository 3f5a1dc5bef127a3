/*
 * Loads the metadata of one take in a day folder into m_SndPerform, and keeps a listing of that
 * folder's .WAV files between calls. UseListing adopts a listing made elsewhere. SetupInit finds a
 * take by the first six characters of a file id, and SetupTake finds it by its take path; both end
 * in LoadTakePath, which returns SetupLoaded, SetupWrongFile or SetupLoadFailed. SetupInit keeps
 * its last result, and UseListing and SetupTake drop it, so the next SetupInit loads again.
 */
#include "take/bwfmetadata.h"

#include "foundation/messageloging.h"
#include "take/takefamily.h"

#include <QDir>

QBwfMetadata::QBwfMetadata(QObject* parent)
    : QObject(parent)
{
}

QBwfMetadata::~QBwfMetadata() = default;

namespace {
QString DayFolderOf(QString const& media, QString const& project, QString const& day)
{
    return QStringLiteral("%1/%2/%3/").arg(media, project, day);
}
}  // namespace

void QBwfMetadata::UseListing(QString const& media, QString const& project, QString const& day,
                              const MyFileInfoList& listing)
{
    // The adopted listing stands for the folder until a call finds another folder or a missing id;
    // clearing the result keeps SetupInit from returning one judged on the former listing.
    m_Listing = listing;
    m_czListedFolder = DayFolderOf(media, project, day);
    m_bHasResult = false;
}

int QBwfMetadata::SetupInit(QString const& media, QString const& project, QString const& day,
                            QString const& fileId, bool quick, bool sendMessages)
{
    const QString folder = DayFolderOf(media, project, day);
    const QString id6 = fileId.left(6);
    // A cached result counts only for the same folder, the same six-character id and the same
    // quick mode; a change in any one of these loads again.
    const bool sameTake = m_bHasResult && folder == m_czListedFolder && id6 == m_czFileId.left(6)
                          && quick == m_bQuick;
    m_czMedia = media;
    m_czProject = project;
    m_czDay = day;
    m_czFileId = fileId;
    m_bQuick = quick;
    m_bFlag = sendMessages;
    // A take selected again keeps its result: a refused take stays refused.
    if (sameTake)
        return m_nLastResult;

    // The listing is read again when the folder differs, or when the id is not in it, for example
    // a file that appeared after the listing was made.
    if (folder != m_czListedFolder || m_Listing.FindFileId(id6) < 0) {
        m_Listing.LoadEntryInfoList(folder, QStringList{QStringLiteral(".WAV")}, false, nullptr);
        m_czListedFolder = folder;
    }
    m_nLastResult = Load(folder, id6, quick, sendMessages);
    m_bHasResult = true;
    return m_nLastResult;
}

QString QBwfMetadata::TakePathOf(const QString& id6) const
{
    const int index = m_Listing.FindFileId(id6);
    if (index < 0)
        return QString();
    // The take is its track files where it has them, though a poly file of
    // its name sorts before them ("PX" before "_01").
    const QDir folder(m_czListedFolder);
    const QString first = TakePathOfFile(folder.absoluteFilePath(m_Listing.GetFileName(index)), QStringLiteral("WAV"));
    const QString firstName = m_Listing.GetFileName(index).chopped(4);
    // A first file whose take path differs from its own path already resolves to its take.
    if (first != folder.absoluteFilePath(m_Listing.GetFileName(index)))
        return first;
    for (int i = index + 1; i < m_Listing.count() && m_Listing.GetFileName(i).startsWith(id6); ++i) {
        const QString file = folder.absoluteFilePath(m_Listing.GetFileName(i));
        const QString take = TakePathOfFile(file, QStringLiteral("WAV"));
        const QString root = QFileInfo(take).fileName();
        // For example, a first name "AB1234PX" (8 characters) and a later track whose root is
        // "AB1234" (6 + 2): the track's take is returned.
        if (take != file && firstName.size() == root.size() + 2 && firstName.startsWith(root))
            return take;
    }
    return first;
}

int QBwfMetadata::SetupTake(const QString& takePath, bool quick, bool sendMessages)
{
    QString folder;
    QString name;
    SplitTakePath(takePath, QStringLiteral("WAV"), &folder, &name);
    // Only the quick load reads m_Listing, so a full load leaves it as it is.
    if (quick && folder != m_czListedFolder) {
        m_Listing.LoadEntryInfoList(folder, QStringList{QStringLiteral(".WAV")}, false, nullptr);
        m_czListedFolder = folder;
    }
    // The cached result belongs to an id, not to this path; without this reset, a later SetupInit
    // could return it for another take.
    m_bHasResult = false;
    m_czTakePath = takePath;
    return LoadTakePath(folder, name, quick, sendMessages);
}

int QBwfMetadata::Load(const QString& folder, const QString& id6, bool quick, bool sendMessages)
{
    m_czTakePath = TakePathOf(id6);
    return LoadTakePath(folder, id6, quick, sendMessages);
}

int QBwfMetadata::LoadTakePath(const QString& folder, const QString& name, bool quick, bool sendMessages)
{
    bool loaded = false;
    if (!m_czTakePath.isEmpty()) {
        loaded = quick ? m_SndPerform.QuickInitFiles(m_czTakePath, QStringLiteral("WAV"), &m_Listing, false)
                       : m_SndPerform.InitFilesZZ(m_czTakePath, QStringLiteral("WAV"));
    } else {
        // With no take path, the values are reset and the load counts as failed.
        m_SndPerform.ResetVariables();
    }
    if (!loaded) {
        // A full load has told why already when it knows (see InitFilesZZ);
        // a quick one leaves that to this one message.
        const QString why = m_SndPerform.LoadFailureText();
        // Messages are shown only when sendMessages is set, and then after every quick failure, or
        // after a full failure that gave no reason.
        if (sendMessages && (quick || why.isEmpty()))
            SendUserMessage(QStringLiteral("Take not read"),
                            QStringLiteral("Error loading audio file metadata\n%1\n %2%3")
                                .arg(folder, name, why.isEmpty() ? QString() : QLatin1Char('\n') + why));
        return SetupLoadFailed;
    }
    // The files were read, but a nonzero take status rejects the take; the status number goes into
    // the title.
    if (m_SndPerform.m_nTakeStatus != 0) {
        if (sendMessages)
            SendUserMessage(QStringLiteral("Wrong File #%1").arg(m_SndPerform.m_nTakeStatus),
                            QStringLiteral("%1\n %2").arg(folder, name), 0, 2);
        return SetupWrongFile;
    }
    return SetupLoaded;
}

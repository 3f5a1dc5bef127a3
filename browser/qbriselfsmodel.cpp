/*
 * Shows the folder tree as a five-column Qt item model whose invisible root holds one row per
 * mounted volume, listing each folder only when a view fetches it or a path lookup reaches it.
 * populateItem reads a folder through QBriselFSModelItem::listFolder and inserts its entries as
 * rows in name order. Directory changes from the watcher are debounced per path. dirChangedProcess
 * then merges a fresh listing against the existing rows, removing and inserting runs, and judges a
 * day's changed files again. test_sig is emitted whenever rows that stand for takes may have
 * changed, so the proxy filters again.
 */
#include "browser/qbriselfsmodel.h"

#include "browser/qbriselfsmodelitem.h"
#include "browser/qmediathread.h"
#include "foundation/messageloging.h"
#include "foundation/platform/volumesource.h"
#include "take/takeverdict.h"

#include <QDir>
#include <QMimeData>
#include <QVector>
#include <QUrl>

namespace {
// Every index, header section and dataChanged range spans these columns; headerData names sections
// 0 to 4.
const int kColumnCount = 5;
// Signals for the same folder inside this window restart the timer, so a burst of changes yields
// one relisting.
const int kChangeDebounceMs = 20;

// The components of an absolute path as the tree names them: volume rows hang
// under the root and are named by their mount name, so the volumes root is
// dropped; any other path starts at the boot volume "/". Empty for the
// volumes root itself.
QStringList treePathComponents(const QString& path)
{
    QString rest;
    if (StripVolumesRoot(path, &rest))
        return rest.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Outside the volumes root, "/a/b" becomes ["/", "a", "b"]; the first component matches the
    // boot volume row, whose fileName is "/".
    QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    parts.prepend(QStringLiteral("/"));
    return parts;
}
} // namespace

QBriselFSModel::QBriselFSModel(bool mode) : QAbstractItemModel(nullptr), m_bMode(mode)
{
    // A root with no parent starts out populated, so canFetchMore never asks to list it; its rows
    // come only from slot_OnVolumesChanged.
    m_pRootItem = new QBriselFSModelItem(QFileInfo(QStringLiteral("/")), nullptr);
    MyQDebug("drive %d", QDir::drives().size());

    m_EventTimer.setInterval(kChangeDebounceMs);
    connect(&m_EventTimer, SIGNAL(timeout()), this, SLOT(eventTimeout()));
    connect(&m_Watcher, SIGNAL(directoryChanged(QString)), this, SLOT(slot_DirChanged(QString)));
    connect(&m_Watcher, SIGNAL(fileChanged(QString)), this, SLOT(slot_FileChanged(QString)));

    m_pMediaThread = new QMediaThread(this);
    connect(m_pMediaThread, SIGNAL(signal_VolumesChanged()), this, SLOT(slot_OnVolumesChanged()));
    // Called once directly so the volume rows exist before any view attaches, without waiting for
    // the thread's first signal.
    slot_OnVolumesChanged();
}

QBriselFSModel::~QBriselFSModel()
{
    // Deleting the root deletes the whole tree, since each item deletes its children.
    delete m_pRootItem;
    m_pRootItem = nullptr;
    delete m_pMediaThread;
}

QBriselFSModelItem* QBriselFSModel::itemFromIndex(const QModelIndex& index) const
{
    // An invalid index stands for the root, so top-level calls made with QModelIndex() reach the
    // volume rows.
    if (!index.isValid())
        return m_pRootItem;
    return static_cast<QBriselFSModelItem*>(index.internalPointer());
}

// The row is found by searching the parent's child list, so the cost grows with the number of
// siblings. An item no longer in its parent (row -1) gives an invalid index. The index is always
// in column 0.
QModelIndex QBriselFSModel::indexFromItem(const QBriselFSModelItem* item) const
{
    if (!item || item == m_pRootItem)
        return QModelIndex();
    const int row = item->childNumber();
    if (row < 0)
        return QModelIndex();
    return createIndex(row, 0, const_cast<QBriselFSModelItem*>(item));
}

QModelIndex QBriselFSModel::index(int row, int column, const QModelIndex& parent) const
{
    // Only column 0 carries children. Indexes in the other columns hold the same item pointer as
    // column 0 of their row.
    if (column < 0 || column >= kColumnCount || (parent.isValid() && parent.column() != 0))
        return QModelIndex();
    QBriselFSModelItem* child = itemFromIndex(parent)->childAt(row);
    if (!child)
        return QModelIndex();
    return createIndex(row, column, child);
}

QModelIndex QBriselFSModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return QModelIndex();
    return indexFromItem(itemFromIndex(child)->parent());
}

int QBriselFSModel::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return 0;
    return itemFromIndex(parent)->childCount();
}

int QBriselFSModel::columnCount(const QModelIndex& parent) const
{
    return parent.column() <= 0 ? kColumnCount : 0;
}

bool QBriselFSModel::hasChildren(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return false;
    // An unlisted entry that is not a file counts as possibly having children, so views show an
    // expander. Once listed, only real rows count.
    return itemFromIndex(parent)->mayHaveChildren();
}

bool QBriselFSModel::canFetchMore(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return false;
    return !itemFromIndex(parent)->m_bPopulated;
}

void QBriselFSModel::fetchMore(const QModelIndex& parent)
{
    // The root is never fetched here: it is populated from construction, and its rows come from
    // the volume list.
    if (!parent.isValid() || parent.column() > 0)
        return;
    QBriselFSModelItem* item = itemFromIndex(parent);
    if (!item->m_bPopulated)
        populateItem(item);
}

void QBriselFSModel::populateItem(QBriselFSModelItem* item)
{
    // Marked before listing, so a folder that lists empty still reports nothing more to fetch.
    item->m_bPopulated = true;
    // The stamp is what catchUpUnwatched compares against later, to tell whether the folder's
    // names changed while it was unwatched.
    item->setListedStamp(FolderStampOf(item->absoluteFilePath()));
    int otherCaseWav = 0;
    const bool day = item->type() == FSITEM_DAY;
    QSet<QString> rivals;
    QStringList notRegular;
    // Only a day folder gets its files judged during the listing and its slot rivals collected.
    tyBrowserEntries entries = QBriselFSModelItem::listFolder(item->absoluteFilePath(), &otherCaseWav, day,
                                                              day ? &rivals : nullptr, &notRegular);
    item->setSlotRivals(std::move(rivals));
    item->setOtherCaseWav(otherCaseWav);
    item->setNotRegularWavEntries(std::move(notRegular));
    item->countWavFilesInFolders(entries);
    // New rows go after any existing ones; a freshly cleared item starts at row 0.
    insertChildren(item, item->childCount(), std::move(entries));
}

// Each constructor appends the child at the end, and moveLastChildTo moves it to row at, so the
// entries land at row..row+n-1 in listing order. Judging a day file searches the siblings before
// it (EarlierOfFamily), so fillItemInfo runs only after the child is in place. Example: row 3 with
// 2 entries announces rows 3 to 4.
void QBriselFSModel::insertChildren(QBriselFSModelItem* item, int row, tyBrowserEntries entries)
{
    if (entries.isEmpty())
        return;
    beginInsertRows(indexFromItem(item), row, row + entries.size() - 1);
    int at = row;
    for (const tyBrowserEntry& entry : qAsConst(entries)) {
        auto* child = new QBriselFSModelItem(entry, item);
        item->moveLastChildTo(at++);
        child->fillItemInfo(entry.info, item, &entry);
    }
    endInsertRows();
}

void QBriselFSModel::removeChildRows(QBriselFSModelItem* item, int first, int last)
{
    // removeChildren deletes the items, so the views are told first while the indexes still point
    // at live items.
    beginRemoveRows(indexFromItem(item), first, last);
    item->removeChildren(first, last);
    endRemoveRows();
}

void QBriselFSModel::fillItemInfo(const QFileInfo& info, QBriselFSModelItem* item, QBriselFSModelItem* parent)
{
    item->fillItemInfo(info, parent);
}

void QBriselFSModel::loadMimeTypes()
{
    m_Icons.loadMimeTypes();
}

bool QBriselFSModel::isDir(const QModelIndex& index) const
{
    if (!index.isValid())
        return false;
    return itemFromIndex(index)->isFolder();
}

QFileInfo QBriselFSModel::fileInfo(const QModelIndex& index) const
{
    if (!index.isValid())
        return QFileInfo();
    return itemFromIndex(index)->fileInfo();
}

QString QBriselFSModel::volumeLabel(const QBriselFSModelItem* item) const
{
    // The name is looked up by the unchopped path, the same key slot_OnVolumesChanged stores. The
    // chopped path only forms the label: a path P named N shows as "N  (P)", and "/" chops to
    // empty and shows its name alone.
    QString path = item->absoluteFilePath();
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const QString name = m_mapVolumeNames.value(item->absoluteFilePath());
    if (path.isEmpty())
        return name;
    if (name.isEmpty())
        return path;
    return name + QStringLiteral("  (") + path + QLatin1Char(')');
}

QString QBriselFSModel::takePath(const QBriselFSModelItem* item) const
{
    // cleanPath collapses the doubled slash produced when preProjectPath already ends in '/', and
    // any empty part.
    return QDir::cleanPath(item->preProjectPath() + QLatin1Char('/') + item->projectName() + QLatin1Char('/')
                           + item->dayName() + QLatin1Char('/') + item->fileTag());
}

// Only take rows are shown by their tag and answer FSTakePathRole.
static bool isTakeKind(tFSItemType kind)
{
    return kind == FSITEM_MONO || kind == FSITEM_MIX || kind == FSITEM_POLY;
}

QVariant QBriselFSModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const QBriselFSModelItem* item = itemFromIndex(index);
    switch (role) {
    case Qt::DisplayRole:
        // Columns 1 to 4 show empty text; only column 0 has a name and an icon.
        if (index.column() != 0)
            return QString();
        if (isTakeKind(item->type()))
            return item->fileTag();
        if (item->type() == FSITEM_VOLUME)
            return volumeLabel(item);
        return item->fileName();
    case Qt::DecorationRole:
        if (index.column() != 0)
            return QVariant();
        return m_Icons.iconFor(item);
    case Qt::EditRole:
    case Qt::StatusTipRole:
        return item->fileName();
    case Qt::TextAlignmentRole:
        if (index.column() == 1)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant();
    case FSItemTypeRole:
        return int(item->type());
    case FSFilePathRole:
        return item->absoluteFilePath();
    case FSPreProjectRole:
        return item->preProjectPath();
    case FSProjectRole:
        return item->projectName();
    case FSDayRole:
        return item->dayName();
    case FSTakePathRole:
        if (!isTakeKind(item->type()))
            return QVariant();
        return takePath(item);
    case FSTemplateRole:
        return item->ScTkTemplate();
    case FSAdvTemplateRole:
        return item->AdvTemplCompo();
    default:
        return QVariant();
    }
}

QVariant QBriselFSModel::headerData(int section, Qt::Orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case 0: return tr("Name");
    case 1: return tr("Size");
    case 2: return tr("Type");
    case 3: return tr("Date Modified");
    case 4: return tr("Owner");
    default: return QVariant();
    }
}

Qt::ItemFlags QBriselFSModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Every valid index gets the same flags. Drops are still refused by dropMimeData.
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled
           | Qt::ItemIsEnabled;
}

QStringList QBriselFSModel::mimeTypes() const
{
    return {QStringLiteral("text/uri-list")};
}

QMimeData* QBriselFSModel::mimeData(const QModelIndexList& indexes) const
{
    QList<QUrl> urls;
    for (const QModelIndex& index : indexes) {
        // Every valid index adds a URL, so a selection of several columns of one row repeats that
        // row's path.
        if (index.isValid())
            urls.append(QUrl::fromLocalFile(itemFromIndex(index)->absoluteFilePath()));
    }
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

Qt::DropActions QBriselFSModel::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

bool QBriselFSModel::dropMimeData(const QMimeData*, Qt::DropAction, int, int, const QModelIndex&)
{
    // Drops are refused: the browser never moves media on disk.
    return false;
}

QModelIndex QBriselFSModel::index(const QString& path)
{
    return index(path, QString());
}

QModelIndex QBriselFSModel::index(const QString& path, const QString& takeName)
{
    // The lister lists each unlisted folder along the path, so a lookup can read the disk and
    // insert rows, announcing them to views as it goes.
    QBriselFSModelItem* item = m_pRootItem->matchPath(
        treePathComponents(path), 0, takeName,
        [this](QBriselFSModelItem* folder) { populateItem(folder); });
    MyQDebug("QBriselFSModel::index %s ITEM? %p", qPrintable(path), static_cast<void*>(item));
    return indexFromItem(item);
}

QBriselFSModelItem* QBriselFSModel::findListedItem(const QString& path) const
{
    // With no lister, the match stops at the first unlisted folder and returns null; the disk is
    // never read.
    return m_pRootItem->matchPath(treePathComponents(path), 0, QString(), {});
}

void QBriselFSModel::refreshItems(QString path)
{
    QBriselFSModelItem* item = findListedItem(path);
    if (!item)
        return;
    if (item->childCount() > 0)
        removeChildRows(item, 0, item->childCount() - 1);
    const bool isVolume = item->type() == FSITEM_VOLUME;
    // clearAll resets the type to plain and drops the day, project and tag, so the item's own kind
    // is derived again from its parent.
    item->clearAll();
    fillItemInfo(item->fileInfo(), item, item->parent());
    // fillItemInfo never yields FSITEM_VOLUME, so a volume row's kind is put back by hand.
    if (isVolume)
        item->m_nType = FSITEM_VOLUME;
    // Listed before anything is announced: a view that hears of the change
    // must not find the folder unlisted and fetch it a second time.
    populateItem(item);
    const QModelIndex itemIndex = indexFromItem(item);
    emit dataChanged(itemIndex, itemIndex.siblingAtColumn(kColumnCount - 1));
    emit test_sig();
}

namespace {
// A day's mono family's files by their slots, with the heads they are
// judged by (QBriselFSModelItem::familyHead).
struct tyFamilyFiles {
    // Bit slot is set for each slot whose first file gave a head, kept marks those whose head was
    // kept on disk, and heads is indexed by slot.
    quint32 present = 0;
    quint32 kept = 0;
    tyTrackFileHead heads[24];
};
}  // namespace

// Works only on a listed day; an empty family means every family. Pass one gathers each family's
// slots and heads. Pass two classifies the families that have a kept head. Pass three judges the
// rows again and announces each row that changed.
bool QBriselFSModel::rejudgeByKeptHeads(const QString& dayPath, const QString& family)
{
    QBriselFSModelItem* day = findListedItem(dayPath);
    if (!day || day->type() != FSITEM_DAY || !day->m_bPopulated)
        return false;
    // Each family's files classified together, one rule with the take's
    // load: a file is listed by itself exactly where it is left out.
    QHash<QString, tyFamilyFiles> byFamily;
    QVector<int> slotOf(day->childCount(), -1);
    for (int row = 0; row < day->childCount(); ++row) {
        const QBriselFSModelItem* child = day->childAt(row);
        if (!family.isEmpty() && child->listedFamily() != family)
            continue;
        const int slot = child->familySlot(day);
        if (slot < 0)
            continue;
        tyFamilyFiles& files = byFamily[child->listedFamily()];
        bool kept = false;
        // The first file seen for a slot wins it; a later file with the same slot, or one with no
        // head, stays unslotted and unjudged.
        if ((files.present & (1u << slot)) || !child->familyHead(slot, &files.heads[slot], &kept))
            continue;
        files.present |= 1u << slot;
        files.kept |= kept ? 1u << slot : 0;
        slotOf[row] = slot;
    }
    QHash<QString, quint32> leftOut;   // of each family with a kept head: its files left out
    for (auto files = byFamily.cbegin(); files != byFamily.cend(); ++files) {
        if (!files->kept)
            continue;
        const tyTakeFiles classified = ClassifyTakeFiles(false, files->present, files->heads, files.key().left(6));
        // Files of two recordings or more, none plainly the take's, stay as listed.
        if (!classified.bMixed)
            leftOut.insert(files.key(), classified.LeftOut());
    }
    bool changed = false;
    QSet<QString> families;   // of the files that stand alone now
    for (int row = 0; row < day->childCount(); ++row) {
        QBriselFSModelItem* child = day->childAt(row);
        // A mono row of the family is judged again by its kept head. Once a row changes standing,
        // its family is noted, and any row met after it that belongs to a noted family is judged
        // again in case its take changed.
        const bool ofFamily = child->type() == FSITEM_MONO && (family.isEmpty() || child->listedFamily() == family);
        const int slot = slotOf.at(row);
        const auto classified = leftOut.constFind(child->listedFamily());
        const bool judged = slot >= 0 && classified != leftOut.constEnd();
        const bool kept = judged && (byFamily.constFind(child->listedFamily())->kept & (1u << slot));
        // leftOut is true for a file outside the classification, or one whose bit is in its
        // family's left-out mask.
        if (ofFamily && child->rejudgeByKeptHead(day, family.isEmpty(), kept, !judged || (*classified & (1u << slot))))
            families.insert(child->listedFamily());
        else if (families.isEmpty() || !child->rejudgeInFamilies(day, families))
            continue;
        changed = true;
        const QModelIndex at = indexFromItem(child);
        emit dataChanged(at, at.siblingAtColumn(kColumnCount - 1));
    }
    // Which row stands for the take changes with it: the proxy filters again.
    if (changed)
        emit test_sig();
    return changed;
}

void QBriselFSModel::slot_OnVolumesChanged()
{
    MyQDebug("slot_OnVolumesChanged");
    QFileInfoList fresh;
    m_mapVolumeNames.clear();
    // The name map is rebuilt from scratch; keys are QFileInfo(rootPath).filePath(), the form
    // volumeLabel looks up.
    for (const tVolumeInfo& v : VolumeSource::current().volumes()) {
        fresh.append(QFileInfo(v.rootPath));
        m_mapVolumeNames.insert(fresh.last().filePath(), v.displayName);
    }

    const QList<QBriselFSModelItem*> current = m_pRootItem->children();
    for (QBriselFSModelItem* child : current) {
        // A row whose file is still mounted is kept and struck from fresh, so only new volumes are
        // inserted below.
        const int at = fresh.indexOf(child->fileInfo());
        if (at >= 0) {
            fresh.removeAt(at);
            continue;
        }
        removeChildRows(m_pRootItem, child->childNumber(), child->childNumber());
    }
    // Each new volume goes in as its own one-row insertion at the end.
    for (const QFileInfo& entry : qAsConst(fresh)) {
        const int row = m_pRootItem->childCount();
        beginInsertRows(QModelIndex(), row, row);
        auto* item = new QBriselFSModelItem(entry, m_pRootItem);
        fillItemInfo(entry, item, m_pRootItem);
        item->m_nType = FSITEM_VOLUME;
        endInsertRows();
    }
    emit test_sig();
}

void QBriselFSModel::addWatcher(QBriselFSModelItem* item)
{
    const QStringList watched = m_Watcher.directories();
    QStringList caughtUp;
    // Walks from the item up to, but not including, the root, so expanding a deep folder also
    // watches every ancestor not yet watched.
    for (QBriselFSModelItem* it = item; it && it != m_pRootItem; it = it->parent()) {
        if (watched.contains(it->absoluteFilePath()))
            continue;
        m_Watcher.addPath(it->absoluteFilePath());
        // A folder listed before and not watched since (collapsed) may have
        // changed unseen: its rows are brought up to date now.
        if (it->m_bPopulated)
            caughtUp << it->absoluteFilePath();
    }
    // By path, after the loop: an update may remove rows of this chain.
    for (const QString& path : qAsConst(caughtUp))
        dirChangedProcess(path);
}

void QBriselFSModel::catchUpUnwatched(QBriselFSModelItem* item)
{
    const QString path = item ? item->absoluteFilePath() : QString();
    // Catches up only a listed, unwatched folder whose names changed since its stamp; a folder
    // never listed has nothing to update.
    if (!item || !item->m_bPopulated || m_Watcher.directories().contains(path)
        || FolderNamesKept(item->listedStamp(), path))
        return;
    dirChangedProcess(path);
}

void QBriselFSModel::removeWatcher(QBriselFSModelItem* item)
{
    if (!item || item == m_pRootItem)
        return;
    if (m_Watcher.directories().contains(item->absoluteFilePath()))
        m_Watcher.removePath(item->absoluteFilePath());
}

void QBriselFSModel::slot_DirChanged(QString path)
{
    // Only one path waits at a time. Example: A at 0 ms, A again at 10 ms restarts the wait; B at
    // 15 ms processes A at once, then B waits its own 20 ms.
    if (m_EventTimer.isActive()) {
        if (path == m_czPendingPath) {
            m_EventTimer.start();
            return;
        }
        m_EventTimer.stop();
        dirChangedProcess(m_czPendingPath);
    }
    m_czPendingPath = path;
    m_EventTimer.start();
}

void QBriselFSModel::eventTimeout()
{
    m_EventTimer.stop();
    dirChangedProcess(m_czPendingPath);
}

// File changes are only logged; rows follow directory changes alone.
void QBriselFSModel::slot_FileChanged(QString path)
{
    MyQDebug("slot_FileChanged %s", qPrintable(path));
}

void QBriselFSModel::dirChangedProcess(QString path)
{
    MyQDebug("dirChangedProcess %s", qPrintable(path));
    // A folder never listed has no rows to bring up to date: it is read when first opened.
    QBriselFSModelItem* item = findListedItem(path);
    if (!item || !item->m_bPopulated)
        return;

    item->setListedStamp(FolderStampOf(item->absoluteFilePath()));
    int otherCaseWav = 0;
    const bool day = item->type() == FSITEM_DAY;
    QSet<QString> rivals;
    QStringList notRegular;
    // Not judged in the listing: below, only the names that changed are judged, through
    // judgeBeside.
    tyBrowserEntries listing = QBriselFSModelItem::listFolder(item->absoluteFilePath(), &otherCaseWav, false,
                                                              day ? &rivals : nullptr, &notRegular);
    // The returned set holds the names that became or stopped being rivals.
    const QSet<QString> rivalsChanged = item->setSlotRivals(std::move(rivals));
    item->setOtherCaseWav(otherCaseWav);
    item->setNotRegularWavEntries(std::move(notRegular));
    item->countWavFilesInFolders(listing);

    const tyRowChanges changes = rowChangesTo(item, listing);
    // A day's files are judged beside those that came or went, and those
    // whose standing as a slot's rival changed: the rows already there as
    // a fresh listing would judge them now, the new ones as they come.
    QStringList changed(rivalsChanged.cbegin(), rivalsChanged.cend());
    if (day) {
        for (const tyRun& run : changes.removals) {
            // The names of removed rows are read here, before applyRowChanges deletes those rows.
            for (int row = run.nRow; row < run.nRow + run.nCount; ++row)
                changed << item->childAt(row)->fileName();
        }
        for (const tyRun& run : changes.insertions) {
            for (int index = run.nFirst; index < run.nFirst + run.nCount; ++index)
                changed << listing.at(index).info.fileName();
        }
        QBriselFSModelItem::judgeBeside(item->absoluteFilePath(), &listing, changed);
    }
    bool classifiedRowChanged = applyRowChanges(item, changes, listing);
    // takeJudgements compares rows and listing entries one for one, which holds only after
    // applyRowChanges has run.
    if (!changed.isEmpty())
        classifiedRowChanged |= takeJudgements(item, listing);
    if (classifiedRowChanged)
        emit test_sig();
}

// Example: rows [a,b,d] against listing [a,c,d,e] give the removal {row 1, count 1}, then the
// insertions {row 2, entry 1} and {row 3, entry 3}. Insertion rows are positions in the old rows;
// applyRowChanges maps them to positions after the removals.
QBriselFSModel::tyRowChanges QBriselFSModel::rowChangesTo(const QBriselFSModelItem* item,
                                                          const tyBrowserEntries& listing)
{
    // The rows and the new listing are both in name order: one merge of the
    // two finds the vanished rows and the new entries, and each run of
    // either goes to the views in one notification.
    tyRowChanges changes;
    QVector<tyRun>& removals = changes.removals;
    QVector<tyRun>& insertions = changes.insertions;
    int row = 0;
    int index = 0;
    const int rows = item->childCount();
    while (row < rows || index < listing.size()) {
        // Once the rows run out, every remaining entry is an insertion; once the listing runs out,
        // every remaining row is a removal.
        const int order = row >= rows             ? 1
                          : index >= listing.size() ? -1
                                                    : item->childAt(row)->fileName().compare(listing.at(index).info.fileName());
        if (order == 0) {
            ++row;
            ++index;
        } else if (order < 0) {
            // A removal run grows only while the removed rows are consecutive; insertions in
            // between do not break it.
            if (!removals.isEmpty() && removals.last().nRow + removals.last().nCount == row)
                ++removals.last().nCount;
            else
                removals.append({row, 0, 1});
            ++row;
        } else {
            // Inserted before the row the merge stands at, in the rows as
            // they are after the removals.
            if (!insertions.isEmpty() && insertions.last().nRow == row
                && insertions.last().nFirst + insertions.last().nCount == index)
                ++insertions.last().nCount;
            else
                insertions.append({row, index, 1});
            ++index;
        }
    }
    return changes;
}

bool QBriselFSModel::applyRowChanges(QBriselFSModelItem* item, const tyRowChanges& changes,
                                     const tyBrowserEntries& listing)
{
    const QVector<tyRun>& removals = changes.removals;
    bool classifiedRowChanged = false;
    // Removals go from the last run back to the first, so the row numbers of the runs still to go
    // stay valid.
    for (int r = removals.size() - 1; r >= 0; --r) {
        const tyRun& run = removals.at(r);
        for (int k = run.nRow; k < run.nRow + run.nCount; ++k)
            classifiedRowChanged |= item->childAt(k)->type() != FSITEM_PLAIN;
        removeChildRows(item, run.nRow, run.nRow + run.nCount - 1);
    }
    // Rows removed before an insertion point move it up; earlier insertions move it down.
    int removedBefore = 0;
    int removal = 0;
    int inserted = 0;
    for (const tyRun& run : changes.insertions) {
        while (removal < removals.size() && removals.at(removal).nRow + removals.at(removal).nCount <= run.nRow) {
            removedBefore += removals.at(removal).nCount;
            ++removal;
        }
        // A run of removals may straddle the insertion point.
        const int straddling = removal < removals.size() && removals.at(removal).nRow < run.nRow
                                   ? run.nRow - removals.at(removal).nRow
                                   : 0;
        // Continuing the rowChangesTo example: removing row 1 leaves [a,d]. The insertion at old
        // row 2 goes to 2 - 1 = 1, giving [a,c,d]. The next one goes to 3 - 1 + 1 = 3, giving
        // [a,c,d,e]. For a straddling removal of rows 1 to 3 with an insertion at old row 2, the
        // position is 2 - (2 - 1) = 1.
        const int at = run.nRow - removedBefore - straddling + inserted;
        insertChildren(item, at, listing.mid(run.nFirst, run.nCount));
        for (int k = at; k < at + run.nCount; ++k)
            classifiedRowChanged |= item->childAt(k)->type() != FSITEM_PLAIN;
        inserted += run.nCount;
    }
    return classifiedRowChanged;
}

bool QBriselFSModel::takeJudgements(QBriselFSModelItem* day, const tyBrowserEntries& listing)
{
    // The rows stand for the listing's entries one for one now.
    bool changed = false;
    for (int row = 0; row < listing.size() && row < day->childCount(); ++row) {
        const tyBrowserEntry& entry = listing.at(row);
        QBriselFSModelItem* child = day->childAt(row);
        // Only entries judged by judgeBeside are applied, and only to the row bearing the same
        // name.
        if (!entry.bJudged || child->fileName() != entry.info.fileName())
            continue;
        const tFSItemType type = child->type();
        const QString tag = child->fileTag();
        child->fillItemInfo(child->fileInfo(), day, &entry);
        // Rows whose kind and tag are unchanged are not announced.
        if (child->type() == type && child->fileTag() == tag)
            continue;
        changed = true;
        const QModelIndex at = indexFromItem(child);
        emit dataChanged(at, at.siblingAtColumn(kColumnCount - 1));
    }
    return changed;
}

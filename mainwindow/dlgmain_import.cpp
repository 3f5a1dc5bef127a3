// The "Import" command: other recorders' files become mono takes of a day.
#include "mainwindow/dlgmain.h"

#include "browser/fsitemtype.h"
#include "fileprocess/qdialogimportstranger.h"
#include "ui_dlgmain.h"
#include "widgets/messagebox.h"
#include "widgets/screenfit.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QMessageBox>
#include <QTimer>
#include <QTreeView>

namespace {

// The list's columns fitted to the folder shown: size, type and date as
// wide as their widest entry, the name taking the rest, and the chooser
// grown, as far as its screen allows, until the names show whole too.
void FitChooserColumns(QFileDialog* chooser, QTreeView* list)
{
    QHeaderView* header = list->header();
    const QAbstractItemView* view = list;   // where the widths the rows ask for are public
    // A little room between a column's widest entry and the next column.
    const int slack = list->fontMetrics().averageCharWidth();
    int room = list->viewport()->width();
    for (int column = 0; column < header->count(); ++column) {
        const int width = qMax(view->sizeHintForColumn(column), header->sectionSizeHint(column)) + slack;
        if (column > 0)
            header->resizeSection(column, width);
        room -= width;
    }
    const QRect area = AvailableAreaOf(chooser);
    if (room >= 0 || area.isEmpty())
        return;
    const int frame = chooser->frameGeometry().width() - chooser->width();
    chooser->resize(qMax(chooser->width(), qMin(chooser->width() - room, area.width() - frame)), chooser->height());
    const QRect placed = chooser->frameGeometry();
    if (placed.right() > area.right())
        chooser->move(qMax(area.left(), area.right() + 1 - placed.width()), placed.top());
}

// The window's style sheet leaves the list's column headers lower than
// their text, and the dialog's own column widths are for another font:
// headers as high as their text, the dialog at least three fifths of the
// window, and the columns fitted a moment after a folder's rows arrive.
void FitImportChooser(QFileDialog& chooser, const QWidget& window)
{
    for (QHeaderView* header : chooser.findChildren<QHeaderView*>())
        header->setMinimumHeight(header->fontMetrics().height() + 6);
    chooser.resize(QSize(window.width() * 3 / 5, window.height() * 3 / 5).expandedTo(chooser.sizeHint()));
    auto* list = chooser.findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* model = chooser.findChild<QFileSystemModel*>();
    if (!list || !model)
        return;
    list->header()->setStretchLastSection(false);
    list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    auto* settle = new QTimer(&chooser);
    settle->setSingleShot(true);
    settle->setInterval(50);
    QFileDialog* dialog = &chooser;
    QObject::connect(settle, &QTimer::timeout, dialog, [dialog, list] { FitChooserColumns(dialog, list); });
    QObject::connect(model, &QFileSystemModel::directoryLoaded, settle, QOverload<>::of(&QTimer::start));
    QObject::connect(model, &QAbstractItemModel::rowsInserted, settle, QOverload<>::of(&QTimer::start));
}

}  // namespace

void DlgMain::slot_ImportFiles(bool)
{
    QItemSelectionModel* selection = ui->m_CtrlTreeView->selectionModel();
    const QModelIndexList rows = selection ? selection->selectedRows(0) : QModelIndexList();
    QString dayFolder, project, day;
    if (rows.size() == 1) {
        const QModelIndex index = rows.first();
        const int kind = index.data(FSItemTypeRole).toInt();
        const QString path = index.data(FSFilePathRole).toString();
        day = index.data(FSDayRole).toString();
        project = index.data(FSProjectRole).toString();
        const bool kindOk = kind == FSITEM_DAY || kind == FSITEM_MONO || kind == FSITEM_MIX || kind == FSITEM_POLY;
        const int at = day.isEmpty() ? -1 : path.lastIndexOf(day);
        if (kindOk && day.endsWith(QLatin1String(".OVD"), Qt::CaseInsensitive) && at > 0)
            dayFolder = path.left(at + day.size());
    }
    if (dayFolder.isEmpty()) {
        ShowMessageBox(this, QMessageBox::Warning, QStringLiteral("Invalid Selection"),
                       QStringLiteral("Please select a valid Project and Monophonic Day where to import the processed files"));
        return;
    }
    const QFileInfo dayInfo(dayFolder);
    if (!dayInfo.isDir() || !dayInfo.isWritable()) {
        ShowMessageBox(this, QMessageBox::Warning, QStringLiteral("Import"),
                       QStringLiteral("The day folder cannot be written:\n%1").arg(dayFolder));
        return;
    }
    // The chooser opens in the selected day, whose files the take line
    // sends to Import; the folder of the last import is a step back in its
    // history.
    QFileDialog chooser(this, QStringLiteral("Select one or more files to import"), dayFolder,
                        tr("Sound Files (*.wav *.WAV *.bwf *.BWF)"));
    chooser.setFileMode(QFileDialog::ExistingFiles);
    if (!m_czImportLastPath.isEmpty() && QDir(m_czImportLastPath) != QDir(dayFolder))
        chooser.setHistory({m_czImportLastPath});
    FitImportChooser(chooser, *this);
    if (chooser.exec() != QDialog::Accepted)
        return;
    const QStringList files = chooser.selectedFiles();
    if (files.isEmpty())
        return;
    m_czImportLastPath = QFileInfo(files.last()).absolutePath();

    QDialogImportStranger dialog(this, m_nImportLastID);
    dialog.SetPaths(files, project, day, dayFolder);
    dialog.exec();
    m_nImportLastID = dialog.NextId();
}

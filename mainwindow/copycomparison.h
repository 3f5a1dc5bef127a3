#ifndef NALVO_MAINWINDOW_COPYCOMPARISON_H
#define NALVO_MAINWINDOW_COPYCOMPARISON_H

#include "take/takefamily.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// The sound of the shown take's namesakes compared with their members'
// (SameSound) on a thread of its own, so that the window answers while two
// whole files are read: the files are opened read-only, and no lock of the
// take's folder is held meanwhile. A namesake not whole (a copy still being
// written, or one that stopped) is looked at again every moment until it
// is, then compared: each change of what it is becomes a finding. One
// comparison runs at a time.
class CopyComparison : public QObject
{
    Q_OBJECT
public:
    struct tyFinding {
        QString czName;     // the namesake's path
        QString czMember;   // its member's
        bool bCopy = false;
        NamesakeSound eSound = NamesakeSound::Whole;   // only a whole one is compared
    };

    CopyComparison() = default;
    // Stops it and joins its thread.
    ~CopyComparison() override;

    // Stops the one running, then compares each pair (namesake, member:
    // paths) in turn.
    void Start(const QList<QPair<QString, QString>>& pairs);
    // Stops it and joins its thread, which ends within a block read of each
    // file; the findings not taken yet are dropped.
    void Stop();
    // The findings that wait, oldest first.
    QList<tyFinding> TakeFindings();

    // Tests: gate, when set, is called on the comparing thread before each
    // pair is read, with the flag that stops it (null: none).
    using Gate = void (*)(const std::atomic<bool>& stop);
    static void SetGate(Gate gate);

signals:
    // A finding waits (TakeFindings); received on the owner's thread.
    void signal_Found(QPrivateSignal);

private:
    void Run(const QList<QPair<QString, QString>>& pairs);
    // One look at a pair: its namesake's sound, compared where whole and
    // unchanged while it was read.
    tyFinding Look(const QPair<QString, QString>& pair);
    // Waits a moment before the next look; false when stopped meanwhile.
    bool WaitForNextLook();

    // Written by the owner's thread (Start, Stop), read by the comparing thread.
    std::atomic<bool> m_bStop{false};
    // Wakes the comparing thread's wait when it is stopped.
    std::mutex m_WaitMutex;
    std::condition_variable m_Wake;
    // The comparing thread appends, the owner's thread takes; under
    // m_OutboxMutex. The findings travel here and not as queued signal
    // arguments, which the thread checker cannot see handed over.
    std::mutex m_OutboxMutex;
    QList<tyFinding> m_Outbox;
    std::thread m_Thread;
};

#endif

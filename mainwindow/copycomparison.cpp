/*
 * Compares each namesake's sound with its member's on a thread of its own. Start gives that thread
 * a copy of the pairs, and Run looks at each pair through Look. Each finding is put in m_Outbox
 * under its mutex, and signal_Found tells the owner to call TakeFindings. Pairs whose namesake is
 * not whole are looked at again after kLookInterval, until none is left or Stop sets m_bStop,
 * wakes the wait and joins the thread.
 */
#include "mainwindow/copycomparison.h"

#include "soundfile/keptheads.h"

#include <QHash>

#include <chrono>
#include <utility>

namespace {
// Set by a test before a comparison starts, read by the comparing thread.
std::atomic<CopyComparison::Gate> gGate{nullptr};

// Between two looks at a namesake that is not whole.
constexpr std::chrono::milliseconds kLookInterval{250};
}  // namespace

CopyComparison::~CopyComparison() { Stop(); }

void CopyComparison::SetGate(Gate gate) { gGate.store(gate); }

void CopyComparison::Start(const QList<QPair<QString, QString>>& pairs)
{
    // Joins any earlier thread and drops its findings, so only one comparison runs at a time.
    Stop();
    if (pairs.isEmpty())
        return;
    m_bStop.store(false);
    m_Thread = std::thread([this, pairs] { Run(pairs); });
}

void CopyComparison::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_WaitMutex);
        // Set under m_WaitMutex so that WaitForNextLook cannot check the flag, miss it and then
        // sleep through the notify.
        m_bStop.store(true);
    }
    m_Wake.notify_all();
    if (m_Thread.joinable())
        m_Thread.join();
    std::lock_guard<std::mutex> lock(m_OutboxMutex);
    m_Outbox.clear();
}

QList<CopyComparison::tyFinding> CopyComparison::TakeFindings()
{
    std::lock_guard<std::mutex> lock(m_OutboxMutex);
    return std::exchange(m_Outbox, {});
}

CopyComparison::tyFinding CopyComparison::Look(const QPair<QString, QString>& pair)
{
    tyFinding found{pair.first, pair.second};
    tyFileState before;
    found.eSound = NamesakeSoundNow(pair.first, &before);
    if (found.eSound != NamesakeSound::Whole)
        return found;
    // SameSound gets the stop flag, so a long read can end early when Stop is called.
    found.bCopy = SameSound(pair.first, pair.second, &m_bStop);
    // Written to while it was read: looked at again.
    tyFileState after;
    // A namesake written to during the read gives a result that cannot be trusted, so it counts as
    // Changing and is looked at again.
    if (!StateOf(pair.first, &after) || after != before) {
        found.eSound = NamesakeSound::Changing;
        found.bCopy = false;
    }
    return found;
}

bool CopyComparison::WaitForNextLook()
{
    std::unique_lock<std::mutex> lock(m_WaitMutex);
    // The predicate is true only when stopped, so this returns true after a full 250 ms wait.
    return !m_Wake.wait_for(lock, kLookInterval, [this] { return m_bStop.load(); });
}

void CopyComparison::Run(const QList<QPair<QString, QString>>& pairs)
{
    QList<QPair<QString, QString>> left = pairs;
    QHash<QString, NamesakeSound> told;   // by namesake: what was found of it last
    while (!left.isEmpty()) {
        QList<QPair<QString, QString>> again;
        for (const QPair<QString, QString>& pair : left) {
            if (const Gate gate = gGate.load())
                gate(m_bStop);
            const tyFinding found = Look(pair);
            // A look cut short by Stop is never reported.
            if (m_bStop.load())
                return;
            if (found.eSound != NamesakeSound::Whole)
                again << pair;
            const auto last = told.constFind(pair.first);
            // A namesake found Changing at each look is reported once, and again only when what it
            // is changes.
            if (last != told.constEnd() && *last == found.eSound && found.eSound != NamesakeSound::Whole)
                continue;
            told.insert(pair.first, found.eSound);
            {
                std::lock_guard<std::mutex> lock(m_OutboxMutex);
                m_Outbox << found;
            }
            emit signal_Found(QPrivateSignal());
        }
        left = again;
        if (!left.isEmpty() && !WaitForNextLook())
            return;
    }
}

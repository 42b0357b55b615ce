/*
 * Queues read requests and runs them one at a time: startNext() takes the oldest, raises
 * startedRead and defers complete() to the event loop, which raises completedRead and turns to the
 * next.
 */
#include "app/document/preflight/halvaneLight.h"

#include "platform/core/CallLater.h"
#include "platform/core/SQLiteDatabase.h"

halvaneLight::halvaneLight() = default;

halvaneLight::~halvaneLight()
{
    // The deferred call captures this, so it must not outlive the object.
    if (m_pending)
        kx::cancelCallLater(m_pending);
}

void halvaneLight::read(const kx::FileItem& item, const QString& tag)
{
    m_waiting.append({item, tag});
    if (!m_reading)
        startNext();
}

void halvaneLight::startNext()
{
    if (m_waiting.isEmpty())
        return;
    const auto request = m_waiting.takeFirst();
    m_reading = true;
    m_terminated = false;
    m_tag = request.second;
    // One database serves successive reads; if opening fails it stays null, the read still
    // completes and the next one tries again.
    if (!m_database) {
        m_database = std::make_unique<kx::SQLiteDatabase>();
        if (!m_database->openInMemory())
            m_database.reset();
    }
    startedRead.raise(*this, m_tag);
    // The inventory itself is read by the scan that the check runner brings;
    // the read completes on the next turn of the event loop, never inside read().
    m_pending = kx::callLater(0, [this] { complete(); });
}

void halvaneLight::complete()
{
    m_pending = 0;
    m_reading = false;
    completedRead.raise(*this, m_tag);
    startNext();
}

void halvaneLight::reset()
{
    m_waiting.clear();
    m_database.reset();
}

void halvaneLight::terminate()
{
    // Stays set until another read starts; a read cancelled here raises no completedRead.
    m_terminated = true;
    m_waiting.clear();
    if (m_pending) {
        kx::cancelCallLater(m_pending);
        m_pending = 0;
    }
    m_reading = false;
}

bool halvaneLight::dumpToFile(const kx::FileItem& file)
{
    if (!m_database || file.isNull())
        return false;
    return m_database->backupTo(file.nativePath());
}

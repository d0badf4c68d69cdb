// UiThread: the one thread that may call the source while a dialog's Qt objects exist.
#include "source/UiThread.h"

std::atomic<int> UiThread::m_nClaims{0};
std::atomic<std::thread::id> UiThread::m_Owner{};

void UiThread::Claim()
{
    // The owner is written before the count that makes it count: a reader that sees a claim sees
    // its thread.
    m_Owner.store(std::this_thread::get_id());
    m_nClaims.fetch_add(1);
}

void UiThread::Release()
{
    if (m_nClaims.fetch_sub(1) <= 1)
    {
        m_nClaims.store(0);
        m_Owner.store(std::thread::id());
    }
}

bool UiThread::IsForeign()
{
    return m_nClaims.load() > 0 && m_Owner.load() != std::this_thread::get_id();
}

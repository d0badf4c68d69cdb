// BufferPool: image-sized OpenCV buffers kept between images.
#include "bridge/processing/BufferPool.h"

#include <utility>

BufferPool& BufferPool::instance()
{
    static BufferPool pool;
    return pool;
}

cv::Mat BufferPool::take(cv::Size size, int type)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_idle.begin(); it != m_idle.end(); ++it)
            if (it->size() == size && it->type() == type)
            {
                cv::Mat found = std::move(*it);
                m_idle.erase(it);
                return found;
            }
    }
    return cv::Mat(size, type);
}

void BufferPool::give(cv::Mat& buffer)
{
    // Only a continuous buffer that this process allocated and that nobody else references is kept.
    const bool keep = buffer.u != nullptr && buffer.u->refcount == 1 && buffer.isContinuous() &&
                      buffer.data == buffer.datastart;
    if (!keep)
    {
        buffer.release();
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_idle.push_back(std::move(buffer));
    buffer.release();
    if (m_idle.size() > kMaxIdle)
        m_idle.erase(m_idle.begin());
}

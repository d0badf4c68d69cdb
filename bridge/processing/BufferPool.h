// BufferPool: image-sized OpenCV buffers kept between images, so each image does not pay for fresh pages.
#pragma once

#include <opencv2/core.hpp>

#include <mutex>
#include <vector>

// Fresh multi-megabyte blocks come straight from the kernel, and their first touch costs far more than
// the processing itself; the allocator hands them back when freed, so a block of the same size is fresh
// again for the next image. The pool keeps a few idle blocks for the life of the library instead.
// Thread-safe: any thread may take and give; a buffer taken belongs to the taker alone.
class BufferPool
{
public:
    // The process-wide pool of libprocessing.so, emptied when the library is unloaded.
    static BufferPool& instance();

    // An idle buffer of that size and type, or a new one. Its contents are undefined.
    cv::Mat take(cv::Size size, int type);

    // Gives a buffer back (and empties `buffer`); the oldest idle ones go beyond kMaxIdle.
    // A view into someone else's memory or an empty matrix is only released.
    void give(cv::Mat& buffer);

private:
    static constexpr std::size_t kMaxIdle = 3;

    std::mutex m_mutex;
    std::vector<cv::Mat> m_idle; // oldest first
};

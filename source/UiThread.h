// UiThread: the one thread that may call the source while a dialog's Qt objects exist.
#pragma once

#include <atomic>
#include <thread>

// Qt widgets belong to the thread that created them. While any source has Qt objects of its dialog
// (application object, child widget, dialog), a triplet from another thread could reach them, so
// the entry point refuses it. Claims are counted: several sources of one application thread may
// each hold their dialog.
//
// Threads: Claim and Release run on the dialog's thread; IsForeign runs on any thread and reads
// the two atomics only.
class UiThread
{
public:
    // The calling thread now owns a dialog's Qt objects (one claim per source that holds them).
    static void Claim();
    static void Release();
    // True when a dialog's Qt objects exist and the calling thread is not theirs.
    static bool IsForeign();

private:
    static std::atomic<int> m_nClaims;
    static std::atomic<std::thread::id> m_Owner;
};

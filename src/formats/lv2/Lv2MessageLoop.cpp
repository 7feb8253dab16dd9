#include "formats/lv2/Lv2MessageLoop.h"

namespace juce
{
// JUCE's Linux message queue: dispatches one waiting message (or X11 event)
// and returns whether there was one (juce_linux_Messaging.cpp).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

class Lv2MessageLoop::OwnThread final : public juce::Thread
{
public:
    OwnThread() : juce::Thread ("VELMOR LV2 messages")
    {
        startThread();
        // Messages posted from now on find their thread.
        started.wait (10000);
    }

    ~OwnThread() override
    {
        signalThreadShouldExit();
        stopThread (-1);
    }

    void run() override
    {
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        started.signal();
        while (! threadShouldExit())
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                wait (1);
    }

private:
    juce::WaitableEvent started;
};

Lv2MessageLoop::Lv2MessageLoop()
{
    startOwnThread();
}

Lv2MessageLoop::~Lv2MessageLoop()
{
    stopOwnThread();
}

void Lv2MessageLoop::startOwnThread()
{
    if (ownThread == nullptr)
        ownThread = std::make_unique<OwnThread>();
}

void Lv2MessageLoop::stopOwnThread()
{
    ownThread.reset();
}

void Lv2MessageLoop::hostTakesOver()
{
    const std::lock_guard<std::mutex> guard (lock);
    if (hostUsers++ == 0)
        stopOwnThread();
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
}

void Lv2MessageLoop::hostHandsBack()
{
    const std::lock_guard<std::mutex> guard (lock);
    if (hostUsers > 0 && --hostUsers == 0)
        startOwnThread();
}

void Lv2MessageLoop::dispatchPending()
{
    // Another editor's host thread may have taken the role meanwhile.
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    // Bounded: a message that posts another must not keep the host's UI
    // thread here for ever.
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

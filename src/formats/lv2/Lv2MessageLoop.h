#pragma once

#include <juce_events/juce_events.h>

#include <mutex>

// JUCE's messages (timers, asynchronous updates, window events) need a thread
// that dispatches them, and an LV2 host offers none to its plug-ins. While no
// editor is open a thread of our own does it. While an editor is open the
// host's UI thread does, from the UI's idle callback: X11 windows must be
// served by the thread that made them, and that is the one the host calls
// the UI on. Shared by every instance in the process
// (juce::SharedResourcePointer), after JUCE is initialised.
class Lv2MessageLoop
{
public:
    Lv2MessageLoop();
    ~Lv2MessageLoop();

    Lv2MessageLoop (const Lv2MessageLoop&) = delete;
    Lv2MessageLoop& operator= (const Lv2MessageLoop&) = delete;

    // The calling thread (the host's UI thread) becomes the message thread
    // until every editor that took it over has handed it back.
    void hostTakesOver();
    void hostHandsBack();
    // Host's UI thread: dispatches every message waiting now.
    void dispatchPending();

private:
    class OwnThread;
    void startOwnThread();
    void stopOwnThread();

    std::mutex lock;
    int hostUsers = 0;
    std::unique_ptr<OwnThread> ownThread;
};

#pragma once

#include <algorithm>
#include <vector>

/**
    Listeners called in registration order (juce::ListenerList walks backwards). A listener removed
    during a call is skipped for the rest of it; one added during a call is first called by the
    next call. Message thread only: no lock.
*/
template <typename ListenerType>
class OrderedListeners
{
public:
    /** Ignored when the listener is already registered, or null. */
    void add (ListenerType* listener)
    {
        if (listener != nullptr && ! contains (listener))
            listeners.push_back (listener);
    }

    void remove (ListenerType* listener) { std::erase (listeners, listener); }

    bool contains (ListenerType* listener) const
    {
        return std::find (listeners.begin(), listeners.end(), listener) != listeners.end();
    }

    template <typename Callback>
    void call (Callback&& callback)
    {
        const auto registered = listeners; // the walk is not disturbed by changes during a call
        for (auto* listener : registered)
            if (contains (listener))
                callback (*listener);
    }

    void clear() { listeners.clear(); }

private:
    std::vector<ListenerType*> listeners;
};

#pragma once

#include <algorithm>
#include <vector>

namespace stk
{
// Something that wants to hear when the shared sample rate changes.
class DSPClient
{
public:
    virtual ~DSPClient() = default;
    virtual void sampleRateChanged (double newRate, double oldRate) { (void) newRate; (void) oldRate; }
};

// The small shared context that tells the one-pole filters the sample rate. One instance per
// processor; it is written only while audio is stopped.
class Stk
{
public:
    // A positive rate that differs from the stored one is stored and announced to every client,
    // in the order they registered. Anything else leaves the context alone.
    void setSampleRate (double newRate)
    {
        if (! (newRate > 0.0) || newRate == sampleRate)
            return;

        const auto oldRate = sampleRate;
        sampleRate = newRate;

        for (auto* client : clients)
            client->sampleRateChanged (newRate, oldRate);
    }

    void addClient (DSPClient* client)    { clients.push_back (client); }
    void removeClient (DSPClient* client) { clients.erase (std::remove (clients.begin(), clients.end(), client), clients.end()); }

    double sampleRate = 44100.0;
    int rateDivider = 1;   // the one-pole coefficients are computed for sampleRate / rateDivider
    std::vector<DSPClient*> clients;
};
} // namespace stk

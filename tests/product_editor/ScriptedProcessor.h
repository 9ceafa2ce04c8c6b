#pragma once

#include "product/VekSulcatoCvAudioProcessor.h"

#include <map>
#include <vector>

/** The product processor with its editor data items served from a script, for editor tests.

    Left unprepared, nothing holds its callback lock, so the editor's polls serve every request at once on
    the message thread: a run is repeatable. Requests are served in rounds, one per editor tick (the editor
    requests item 0 first every tick, so a round starts when item 0 is served). Round n answers the requests
    made at the end of editor tick n, which the editor reads at tick n + 1: `script (n, item, value)` is the
    answer of round n. Unscripted items get no answer (they stay not fresh) unless `passThrough` is set, when
    the real processor answers them. Every query and command is logged with its round; commands still reach
    the real processor so that its state follows (unless `swallowCommands`). Message thread only. */
class ScriptedProcessor : public VekSulcatoCvAudioProcessor
{
public:
    struct Query
    {
        int round;
        int item;
    };

    struct Command
    {
        int round;
        int item;
        juce::var value;
    };

    // Every item is answered through getItem on the message thread, as objects are, so that a script can
    // give any item any var and the log sees the items in index order.
    ScriptedProcessor()
    {
        for (int i = 0; i < numItems; ++i)
            setItemAccess (i, Access::object);
    }

    void script (int round, int item, const juce::var& value) { scripted[round][item] = value; }
    /** The same answer from round `from` on (until another script entry for the item). */
    void scriptFrom (int from, int item, const juce::var& value) { standing[item][from] = value; }

    juce::var getItem (int index) override
    {
        if (index == 0)
            ++round;
        queries.push_back ({ round, index });

        const auto r = scripted.find (round);
        if (r != scripted.end())
            if (const auto it = r->second.find (index); it != r->second.end())
                return it->second;

        if (const auto s = standing.find (index); s != standing.end())
        {
            auto it = s->second.upper_bound (round);
            if (it != s->second.begin())
                return std::prev (it)->second;
        }
        return passThrough ? VekSulcatoCvAudioProcessor::getItem (index) : juce::var();
    }

    void setItem (int index, const juce::var& value) override
    {
        commands.push_back ({ round, index, value });
        if (! swallowCommands)
            VekSulcatoCvAudioProcessor::setItem (index, value);
    }

    /** The items queried in a round, in serving order. */
    std::vector<int> itemsQueriedIn (int r) const
    {
        std::vector<int> out;
        for (const auto& q : queries)
            if (q.round == r)
                out.push_back (q.item);
        return out;
    }

    /** How many times a command was sent, with its values. */
    std::vector<juce::var> commandValues (int item) const
    {
        std::vector<juce::var> out;
        for (const auto& c : commands)
            if (c.item == item)
                out.push_back (c.value);
        return out;
    }

    int currentRound() const noexcept { return round; }

    bool passThrough = false;
    bool swallowCommands = false;
    std::vector<Query> queries;
    std::vector<Command> commands;

private:
    int round = -1;
    std::map<int, std::map<int, juce::var>> scripted;
    std::map<int, std::map<int, juce::var>> standing;
};

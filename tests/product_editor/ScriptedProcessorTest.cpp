#include "tests/product_editor/ScriptedProcessor.h"

#include "product/LatheCommand.h"
#include "tests/support/GuiTestSupport.h"

#include <gmock/gmock.h>

// The editor tests' scripted processor, driven here the way the editor's tick drives it: request at the end
// of a tick, poll at the start of the next.
namespace
{
using ScriptedProcessorTest = testsupport::GuiTest;

void endOfTick (DataInterface& d, std::initializer_list<int> items)
{
    for (int i : items)
        d.requestItem (i);
    d.sendRequests();
}
} // namespace

TEST_F (ScriptedProcessorTest, AnswersEachRoundFromItsScriptOnTheMessageThreadAndLogsQueriesAndCommands)
{
    ScriptedProcessor p;
    p.script (0, 19, 41.5);
    p.script (1, 19, 42.5);
    p.scriptFrom (0, 9, juce::Array<juce::var> { 0.5, 0.25 });

    // tick 0: nothing requested before, nothing to read
    EXPECT_TRUE (p.pollReplies());
    EXPECT_FALSE (p.isItemFresh (19));
    endOfTick (p, { 0, 9, 19, 18 });

    // tick 1 reads round 0's answers
    EXPECT_TRUE (p.pollReplies());
    EXPECT_EQ (p.currentRound(), 0);
    ASSERT_TRUE (p.isItemFresh (19));
    EXPECT_EQ ((double) p.getItemValue (19), 41.5);
    EXPECT_EQ ((double) p.getItemValue (9)[1], 0.25);
    EXPECT_FALSE (p.isItemFresh (18)) << "unscripted items get no answer";
    endOfTick (p, { 0, 9, 19 });

    // tick 2 reads round 1's
    p.pollReplies();
    EXPECT_EQ ((double) p.getItemValue (19), 42.5);
    EXPECT_TRUE (p.isItemFresh (9)) << "a standing answer holds for later rounds";
    EXPECT_EQ (p.itemsQueriedIn (0), (std::vector<int> { 0, 9, 18, 19 }));
    EXPECT_EQ (p.itemsQueriedIn (1), (std::vector<int> { 0, 9, 19 }));

    p.sendValue (LatheCommand::recordGrooveHistory, true);
    ASSERT_EQ (p.commandValues (LatheCommand::recordGrooveHistory).size(), 1u);
    EXPECT_TRUE ((bool) p.commandValues (LatheCommand::recordGrooveHistory)[0]);
    EXPECT_EQ (p.commands.back().round, 1);
}

/*
 * Checks how the remoteread helpers treat each kind of reply: finite numbers, NaN, infinity, text,
 * arrays, missing values and items that were not requested. Answers supplies the replies from a
 * map and plays a whole request round inside serve, so no processor or second thread is needed. A
 * helper's return value tells whether the reading was usable, and outputs are preloaded with
 * values such as -1 to show whether a failed read left them alone.
 */
#include "product_editor/RemoteReads.h"

#include <gmock/gmock.h>

#include <limits>

namespace
{
/** A data interface answering from a map; unprepared, so a poll serves at once on this thread. */
struct Answers : DataInterface
{
    // Answered through getItem (as objects are), so that any item can carry any var.
    Answers() : DataInterface (lock, {})
    {
        for (int i = 0; i < numItems; ++i)
            setItemAccess (i, Access::object);
    }
    // Looks the index up first, because operator[] on the map would insert an entry; an unlisted
    // item answers with a void var.
    juce::var getItem (int index) override { return values.count (index) ? values[index] : juce::var(); }

    // Items must be requested before the requests are sent, and sent before the poll that brings
    // the answers in.
    void serve (std::initializer_list<int> items)
    {
        for (int i : items)
            requestItem (i);
        sendRequests();
        pollReplies();
    }

    juce::CriticalSection lock;
    std::map<int, juce::var> values;
};

const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();
} // namespace

TEST (RemoteReadsTest, NotFreshOrNonFiniteReadingsLeaveTheCallersValueAlone)
{
    Answers d;
    d.values = { { 4, 0.25 }, { 5, notANumber }, { 6, juce::Array<juce::var> { 1.0, 2.0 } }, { 7, inf }, { 8, "text" }, { 9, 3 },
                 { 20, true }, { 30, juce::Array<juce::var> { 0.5, notANumber } }, { 32, 0.0 } };
    double v = -1.0;
    EXPECT_FALSE (remoteread::readDouble (d, 4, v)) << "nothing requested yet";
    d.serve ({ 4, 5, 6, 7, 8, 9, 20, 30, 32, 12 });

    struct Case { int item; bool read; double value; };
    // Item 12 is requested but has no answer, while 99 is never requested; both must fail.
    const Case cases[] = { { 4, true, 0.25 }, { 5, false, -1.0 }, { 7, false, -1.0 }, { 8, false, -1.0 }, { 9, true, 3.0 },
                           { 32, true, 0.0 },  { 12, false, -1.0 }, { 6, false, -1.0 }, { 99, false, -1.0 } };
    for (const auto& c : cases)
    {
        double out = -1.0;
        EXPECT_EQ (remoteread::readDouble (d, c.item, out), c.read) << c.item;
        EXPECT_EQ (out, c.value) << c.item;
    }

    bool tripped = false;
    EXPECT_TRUE (remoteread::readBool (d, 20, tripped));
    EXPECT_TRUE (tripped);

    double a = -1.0, b = -1.0;
    EXPECT_TRUE (remoteread::readPair (d, 6, a, b));
    EXPECT_EQ (b, 2.0);
    a = b = -1.0;
    EXPECT_FALSE (remoteread::readPair (d, 30, a, b)) << "a NaN element makes the pair unusable";
    EXPECT_EQ (a, -1.0);
    // Single elements come without a failure flag: a NaN, an index past the end and a reply that
    // is no array all read as 0.
    EXPECT_EQ (remoteread::arrayElement (d, 30, 0), 0.5);
    EXPECT_EQ (remoteread::arrayElement (d, 30, 1), 0.0);
    EXPECT_EQ (remoteread::arrayElement (d, 30, 2), 0.0);
    EXPECT_EQ (remoteread::arrayElement (d, 4, 0), 0.0);

    std::vector<double> spans { 9.0 };
    EXPECT_TRUE (remoteread::readVector (d, 6, spans));
    EXPECT_EQ (spans, (std::vector<double> { 1.0, 2.0 }));
    spans = { 9.0 };
    EXPECT_FALSE (remoteread::readVector (d, 30, spans));
    EXPECT_EQ (spans, (std::vector<double> { 9.0 }));
    EXPECT_FALSE (remoteread::readVector (d, 4, spans));
    EXPECT_TRUE (spans.empty()) << "no array empties the spans";

    // the next round clears freshness until answered again
    d.requestItem (4);
    v = -1.0;
    EXPECT_FALSE (remoteread::readDouble (d, 4, v));
}

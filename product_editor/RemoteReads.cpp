/*
 * Converts the values a DataInterface holds into plain numbers, passing each one through
 * finiteNumber. Results are gathered in locals and reach the caller only once the checks have
 * passed; readVector's clearing of its output is the exception.
 */
#include "product_editor/RemoteReads.h"

#include <cmath>

namespace remoteread
{
namespace
{
bool finiteNumber (const juce::var& v, double& out)
{
    // The type is tested first because a juce::var also converts text or an empty value to a
    // double, which would pass as a reading.
    if (! (v.isDouble() || v.isInt() || v.isInt64() || v.isBool()))
        return false;
    const double d = (double) v;
    if (! std::isfinite (d))
        return false;
    out = d;
    return true;
}
} // namespace

bool readDouble (const DataInterface& d, int item, double& out)
{
    double v = 0.0;
    if (! d.isItemFresh (item) || ! finiteNumber (d.getItemValue (item), v))
        return false;
    out = v;
    return true;
}

double arrayElement (const DataInterface& d, int item, int k)
{
    const auto* array = d.getItemValue (item).getArray();
    double v = 0.0;
    // The order matters: the null and range tests must precede getReference, which needs a valid
    // index.
    if (array == nullptr || k < 0 || k >= array->size() || ! finiteNumber (array->getReference (k), v))
        return 0.0;
    return v;
}

bool readPair (const DataInterface& d, int item, double& first, double& second)
{
    const auto* array = d.getItemValue (item).getArray();
    double a = 0.0, b = 0.0;
    if (! d.isItemFresh (item) || array == nullptr || array->size() < 2 || ! finiteNumber (array->getReference (0), a)
        || ! finiteNumber (array->getReference (1), b))
        return false;
    // Assigned together, so 1.5 followed by NaN changes neither.
    first = a;
    second = b;
    return true;
}

bool readBool (const DataInterface& d, int item, bool& out)
{
    double v = 0.0;
    if (! d.isItemFresh (item) || ! finiteNumber (d.getItemValue (item), v))
        return false;
    // Any non-zero number is true, so 0.5 is too.
    out = v != 0.0;
    return true;
}

bool readVector (const DataInterface& d, int item, std::vector<double>& out)
{
    if (! d.isItemFresh (item))
        return false;
    const auto* array = d.getItemValue (item).getArray();
    if (array == nullptr)
    {
        out.clear();
        return false;
    }
    // Filled aside, so a bad element midway leaves out whole. An empty array succeeds and empties
    // out.
    std::vector<double> values ((size_t) array->size());
    for (int i = 0; i < array->size(); ++i)
        if (! finiteNumber (array->getReference (i), values[(size_t) i]))
            return false;
    out = std::move (values);
    return true;
}
} // namespace remoteread

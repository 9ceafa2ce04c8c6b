/*
 * Keeps a parameter list in step with a file that other instances also write. The modification
 * time stored after each load or save is what reloadIfChanged compares against, so setFileAndLoad
 * has to come first.
 */
#include "framework/GlobalParamList.h"

#include "framework/SettingsFiles.h"

GlobalParamList::GlobalParamList (int countArgument)
    : ParamList (countArgument), clock ([] { return juce::Time::currentTimeMillis(); })
{
}

GlobalParamList::~GlobalParamList() = default;

void GlobalParamList::setClock (std::function<juce::int64()> newClock) { clock = std::move (newClock); }

void GlobalParamList::setFileAndLoad (const juce::String& name)
{
    fileName = name;
    loadFromFile (fileName);
    filePath = settingsFilePath (fileName);
    // Taken after the load, which may itself have written the file.
    fileTime = fileTimeMillis (juce::File (filePath));
}

bool GlobalParamList::saveToFile()
{
    const bool ok = saveXmlFile (fileName);
    // Remembering our own save's time keeps the next check from reloading it.
    if (ok)
        fileTime = fileTimeMillis (juce::File (filePath));
    return ok;
}

void GlobalParamList::reloadIfChanged()
{
    const auto now = clock();
    if (now - lastCheckTime < 1000)
        return;
    lastCheckTime = now;

    const auto t = fileTimeMillis (juce::File (filePath));
    // Any difference counts, so an older file put back is read too.
    if (t != fileTime || isUnread())
    {
        loadFromFile (fileName);
        // A deleted file has just been rewritten: remember the new file's time, not the 0 of the absent one.
        fileTime = t == 0 ? fileTimeMillis (juce::File (filePath)) : t;
    }
}

#pragma once

#include "framework/ParamList.h"

#include <functional>

/** The settings shared by all of the maker's products and instances, kept in one file of the maker folder
    ("global.conf" for the processor's list). Instances coordinate only through the file's modification
    time: a save by one is read by every other within about a second (reloadIfChanged from an editor
    timer). Message thread. */
class GlobalParamList : public ParamList
{
public:
    explicit GlobalParamList (int count);
    ~GlobalParamList() override;

    /** Remembers the file and loads it (writing it from the current values when it is missing). */
    void setFileAndLoad (const juce::String& fileName);

    /** Writes the current values; true on success. */
    bool saveToFile();

    /** At most once per 1000 ms of clock time: reloads the file when its modification time changed (a
        deleted file is written afresh) or the last load could not read it. Every parameter read gets its
        change bits set. */
    void reloadIfChanged();

    const juce::String& getFilePath() const { return filePath; }

    /** Replaces the wall clock (milliseconds) that throttles reloadIfChanged; for tests. */
    void setClock (std::function<juce::int64()> clock);

private:
    juce::String fileName, filePath;
    juce::int64 fileTime = 0;
    juce::int64 lastCheckTime = 0;
    std::function<juce::int64()> clock;
};

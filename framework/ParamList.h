#pragma once

#include "framework/Parameter.h"

#include <memory>
#include <vector>

/** An owning, fixed-size, index-addressed list of parameters that can be written to and read from a
    small XML settings file in the maker folder.

    An index outside the list (or an empty entry) reaches Parameter::getInvalid(), so a bad index never
    fails. No lock of its own: loading and saving run on the message thread; the change bits a load sets
    are picked up by the consumers on their own schedule. */
class ParamList
{
public:
    explicit ParamList (int count);
    virtual ~ParamList();

    /** Stores a parameter, deleting the one it replaces; an index outside the list stores nothing (the
        parameter is deleted). Message thread, while building the list. */
    virtual void setParameter (int index, std::unique_ptr<Parameter> parameter);

    /** The parameter, or the invalid parameter for a bad index. Any thread. */
    Parameter& getParameter (int index) const;
    int getCount() const { return count; }

    /** Reads every parameter from the element of the same tag (ignoring case) in the file; a missing file
        is written from the current values. Anything else that does not read as settings (a folder, a file
        that is too large, does not parse or has a foreign root) is set aside with a notice
        (moveUnreadableFileAside) and the current values written in its place. A file that could not be read
        for now (readSettingsForLoad: no file descriptor left, a read error) is left as it is and the values
        as they are, until a later load or save reads it (isUnread). */
    void loadFromFile (const juce::String& fileName);

    /** Writes the values into the file, keeping every other element and attribute of a readable file.
        An unreadable file is moved aside first. After a load that could not read the file, the file's values
        are taken first, but for those changed here since: the values held then were never the file's, and
        must not replace what the user saved. False when the folder or the file cannot be read for now or
        written. */
    bool saveXmlFile (const juce::String& fileName);

    /** True from a load that could not read the file for now until one that did, or a save. */
    bool isUnread() const { return unread; }

    /** Updates (or appends) one element per stored parameter below root, holding its getText(). */
    void writeToXml (juce::XmlElement& root) const;

    /** Sets all value change bits of every sample-rate dependent parameter. */
    void touchRateDependentParameters();

    /** Builds the default snap list of every continuous parameter, stopping at the first empty entry. */
    void buildDefaultSnapLists();

protected:
    std::vector<std::unique_ptr<Parameter>> parameters;
    int count = 0;

private:
    /** Takes the value of every parameter from root, but, after a load that could not read the file, those
        changed since. */
    void readFromXml (const juce::XmlElement& root);

    bool unread = false;
    juce::StringArray textsWhenUnread; // each parameter's text as the load found the file unreadable

    JUCE_DECLARE_NON_COPYABLE (ParamList)
};

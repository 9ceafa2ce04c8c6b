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
        (moveUnreadableFileAside) and the current values written in its place. */
    void loadFromFile (const juce::String& fileName);

    /** Writes the values into the file, keeping every other element and attribute of a readable file.
        An unreadable file is moved aside first. False when the folder or the file cannot be written. */
    bool saveXmlFile (const juce::String& fileName);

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
    JUCE_DECLARE_NON_COPYABLE (ParamList)
};

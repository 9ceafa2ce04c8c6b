#include "framework/ParamList.h"

#include "framework/SettingsFiles.h"

ParamList::ParamList (int countArgument)
    : count (juce::jmax (0, countArgument))
{
    parameters.resize ((size_t) count);
}

ParamList::~ParamList() = default;

void ParamList::setParameter (int index, std::unique_ptr<Parameter> parameter)
{
    if (index < 0 || index >= count)
        return;
    parameters[(size_t) index] = std::move (parameter);
}

Parameter& ParamList::getParameter (int index) const
{
    if (index < 0 || index >= count || parameters[(size_t) index] == nullptr)
        return Parameter::getInvalid();
    return *parameters[(size_t) index];
}

static juce::XmlElement* findChildIgnoringCase (const juce::XmlElement& root, const juce::String& tag)
{
    for (auto* child : root.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (tag))
            return child;
    return nullptr;
}

// A parameter's value is its element's own text: saving replaces only that and keeps child elements, so text
// inside them (a damaged or hand-edited file) must not be read as part of the value.
static juce::String ownText (const juce::XmlElement& element)
{
    juce::String text;
    for (auto* child : element.getChildIterator())
        if (child->isTextElement())
            text += child->getText();
    return text;
}

void ParamList::loadFromFile (const juce::String& fileName)
{
    const juce::File file (settingsFilePath (fileName));
    bool readLater = false;
    auto root = readSettingsForLoad (file, readLater);
    if (readLater)
    {
        if (! unread)
        {
            textsWhenUnread.clearQuick();
            for (int i = 0; i < count; ++i)
                textsWhenUnread.add (getParameter (i).getText());
            unread = true;
        }
        return;
    }
    if (! isSettingsRoot (root.get()))
    {
        // Missing: written from the current values. Anything else that does not read (a folder in its place,
        // a file too large, damaged or foreign) is set aside first and the user told, as the product file is
        // when the processor starts, instead of being ignored until some later save.
        saveXmlFile (fileName);
        return;
    }
    readFromXml (*root);
}

void ParamList::readFromXml (const juce::XmlElement& root)
{
    for (int i = 0; i < count; ++i)
    {
        auto& parameter = getParameter (i);
        if (unread && parameter.getText() != textsWhenUnread[i])
            continue;
        if (auto* element = findChildIgnoringCase (root, parameter.getID()))
            parameter.setValueFromText (ownText (*element));
    }
    unread = false;
}

bool ParamList::saveXmlFile (const juce::String& fileName)
{
    const auto folder = settingsFolder();
    if (! folder.isDirectory())
        folder.createDirectory();
    if (! folder.isDirectory())
        return false;

    const juce::File file (settingsFilePath (fileName));
    auto root = readSettingsForRewrite (file);
    if (root == nullptr)
        return false;

    if (unread)
        readFromXml (*root);
    writeToXml (*root);
    return writeSettingsXml (*root, file);
}

void ParamList::writeToXml (juce::XmlElement& root) const
{
    for (int i = 0; i < count; ++i)
    {
        const auto& parameter = getParameter (i);
        if ((parameter.getTypeFlags() & Parameter::notStored) != 0)
            continue;

        if (auto* element = findChildIgnoringCase (root, parameter.getID()))
        {
            for (int c = element->getNumChildElements(); --c >= 0;)
                if (element->getChildElement (c)->isTextElement())
                    element->removeChildElement (element->getChildElement (c), true);
            element->addTextElement (parameter.getText());
        }
        else
        {
            root.createNewChildElement (parameter.getID())->addTextElement (parameter.getText());
        }
    }
}

void ParamList::touchRateDependentParameters()
{
    for (int i = 0; i < count; ++i)
        if ((getParameter (i).getTypeFlags() & Parameter::sampleRateDependent) != 0)
            getParameter (i).setChangeFlags (Parameter::valueChangedBits);
}

void ParamList::buildDefaultSnapLists()
{
    for (int i = 0; i < count; ++i)
    {
        if (parameters[(size_t) i] == nullptr)
            break;
        auto& parameter = *parameters[(size_t) i];
        // A zero-width range has no steps to offer.
        if (parameter.getNumSteps() == 0 && parameter.getMaximum() != parameter.getMinimum())
            parameter.buildDefaultSnapList();
    }
}

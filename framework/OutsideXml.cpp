#include "framework/OutsideXml.h"

#include "framework/OutsideText.h"

#include <cstring>
#include <string_view>
#include <unordered_set>

#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

// Every rule here answers to JUCE 7.0.5's XmlDocument: what it loops on, reads past or recurses into, and the
// walk below follows its reading step for step. cmake/JuceLibrary.cmake requires that version too.
static_assert (JUCE_VERSION == 0x070005,
               "framework/OutsideXml.cpp was checked against JUCE 7.0.5's XML parser only: re-check its rules (the "
               "document walk, the character-reference and processing-instruction checks, maxDepth) against this "
               "JUCE's juce_XmlDocument.cpp and run the OutsideXml tests and fuzz targets before changing this version");

namespace OutsideXml
{
namespace
{
    using Chars = juce::String::CharPointerType;
    using Ascii = juce::CharPointer_ASCII;

    // A character reference after "&#" must be digits, ';' and a real character: JUCE's parser steps past
    // the end of the text when one is cut short ("&#x4" at the end), and writes any number it gets.
    bool isSoundCharacterReference (Chars p)
    {
        const bool hex = *p == 'x' || *p == 'X';
        if (hex)
            ++p;

        juce::int64 code = 0;
        int digits = 0;
        for (;; ++p)
        {
            const auto c = *p;
            if (c == ';')
                break;
            const int digit = hex ? juce::CharacterFunctions::getHexDigitValue (c)
                                  : (c >= '0' && c <= '9' ? (int) (c - '0') : -1);
            if (digit < 0 || ++digits > 8)
                return false;
            code = code * (hex ? 16 : 10) + digit;
        }
        return digits > 0 && code > 0 && code <= 0x10ffff && ! (code >= 0xd800 && code <= 0xdfff);
    }

    /** Why the parser must not see the text because of what it would loop on or read past; empty when fine. */
    juce::String findUnsafeReference (const char* text, size_t bytes)
    {
        // Inside an element, JUCE's parser skips a processing instruction while looking for the next tag,
        // then rolls back to read the text before it and skips it again: "<a><?x?>y</a>" loops for ever.
        // Both marks are ASCII, which UTF-8 never uses inside another character: the bytes are searched, the
        // next place of each mark apart (memchr passes each byte once a mark; strpbrk, under the sanitizers'
        // strict string checks, measured the whole rest of the text at every mark).
        const char* const end = text + bytes;
        const auto next = [end] (const char* from, char mark) {
            const auto* found = static_cast<const char*> (std::memchr (from, mark, (size_t) (end - from)));
            return found != nullptr ? found : end;
        };
        const char* ampersand = next (text, '&');
        const char* open = next (text, '<');
        bool insideRoot = false;
        while (ampersand != end || open != end)
        {
            if (ampersand < open)
            {
                const char* p = ampersand + 1;
                if (*p == '#' && ! isSoundCharacterReference (Chars (p + 1)))
                    return "holds a character reference that is cut short or names no character";
                ampersand = next (p, '&');
                continue;
            }
            const auto following = open[1];
            if (following == '?')
            {
                if (insideRoot)
                    return "holds a processing instruction inside its document element";
            }
            else if (following != '!')
            {
                insideRoot = true;
            }
            open = next (open + 1, '<');
        }
        return {};
    }

    /** The characters JUCE's parser takes for names (its own table below 160, iswalnum above). */
    bool isIdentifierChar (juce::juce_wchar c) noexcept
    {
        static constexpr juce::uint32 legalChars[] = { 0, 0x7ff6000, 0x87fffffe, 0x7fffffe, 0 };
        if ((juce::uint32) c < 5 * 32)
            return (legalChars[c >> 5] & (juce::uint32) (1u << (c & 31))) != 0;
        return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.';
    }

    Chars findEndOfToken (Chars p) noexcept
    {
        while (isIdentifierChar (*p))
            ++p;
        return p;
    }

    /** The bytes JUCE's writer keeps as they are when it saves an attribute value or text (its own table of
        ASCII); it writes every other character as a reference ("&lt;", "&#956;"), in text all but line ends.
        A document is counted as what its save makes of it too, so that one taken always saves into one that
        passes the same limits. The quote that ends a value is left out of its table. */
    struct KeptBytes
    {
        bool kept[256] {};

        constexpr explicit KeptBytes (char quote)
        {
            for (int c = 'a'; c <= 'z'; ++c)
                kept[c] = kept[c - 'a' + 'A'] = true;
            for (int c = '0'; c <= '9'; ++c)
                kept[c] = true;
            for (const auto* c = " .,;:-()_+=?!$#@[]/|*%~{}'\\"; *c != 0; ++c)
                kept[(unsigned char) *c] = true;
            kept[(unsigned char) quote] = false;
        }
    };
    constexpr KeptBytes keptInText { 0 }, keptInDoubleQuotes { '"' }, keptInSingleQuotes { '\'' };

    /** Passes over the bytes from p on that JUCE's writer keeps as they are and are not the quote, sixteen at
        a time while at least sixteen are left before end: tens of megabytes of level slots are base-64 in
        values, which a byte at a time took four times as long as strcspn took to pass them. */
    const char* skipKeptBytes (const char* p, const char* end, char quote) noexcept
    {
       #if defined (__SSE2__)
        const auto space = _mm_set1_epi8 (0x20), del = _mm_set1_epi8 (0x7f), doubleQuote = _mm_set1_epi8 ('"'),
                   ampersand = _mm_set1_epi8 ('&'), less = _mm_set1_epi8 ('<'), greater = _mm_set1_epi8 ('>'),
                   caret = _mm_set1_epi8 ('^'), grave = _mm_set1_epi8 ('`'), quoteByte = _mm_set1_epi8 (quote);
        for (; end - p >= 16; p += 16)
        {
            const auto bytes = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (p));
            const auto is = [bytes] (__m128i c) { return _mm_cmpeq_epi8 (bytes, c); };
            // Signed, the bytes from 0x80 on are below the space too.
            const auto unkept = _mm_or_si128 (_mm_or_si128 (_mm_or_si128 (_mm_cmplt_epi8 (bytes, space), is (del)),
                                                            _mm_or_si128 (is (doubleQuote), is (ampersand))),
                                              _mm_or_si128 (_mm_or_si128 (is (less), is (greater)),
                                                            _mm_or_si128 (_mm_or_si128 (is (caret), is (grave)), is (quoteByte))));
            if (const auto found = _mm_movemask_epi8 (unkept); found != 0)
                return p + __builtin_ctz ((unsigned) found);
        }
       #else
        juce::ignoreUnused (end, quote);
       #endif
        return p;
    }

    bool isKeptAsIs (juce::juce_wchar c, bool inValue) noexcept
    {
        if ((juce::uint32) c < 128 && keptInText.kept[c])
            return true;
        return ! inValue && (c == '\n' || c == '\r');
    }

    /** The bytes JUCE's writer makes of a character. */
    size_t savedBytes (juce::juce_wchar c, bool inValue) noexcept
    {
        if (isKeptAsIs (c, inValue))
            return 1;
        switch (c)
        {
            case '&':   return 5;
            case '"':   return 6;
            case '<':
            case '>':   return 4;
            default:    break;
        }
        size_t bytes = 4; // "&#", a digit, ";"
        for (auto rest = (juce::uint32) c; rest >= 10; rest /= 10)
            ++bytes;
        return bytes;
    }

    /** What the writer makes of a character or a reference read: the references in it and its bytes. */
    struct Saved
    {
        int references = 0, characters = 0;
        size_t bytes = 0;

        void add (juce::juce_wchar c, bool inValue) noexcept
        {
            ++characters;
            references += isKeptAsIs (c, inValue) ? 0 : 1;
            bytes += savedBytes (c, inValue);
        }
    };

    /** Walks a document as JUCE 7.0.5's XmlDocument reads it, step for step (the same skips, the same
        positions after each token), with a depth counter in place of its recursion. Every error that makes
        the parser return nothing ends the walk at once: the document is refused without reaching it. */
    class DocumentWalk
    {
    public:
        DocumentWalk (const char* text, size_t bytes, const Sizes& limitsToKeep)
            : start (text), end (text + bytes), input (text), limits (limitsToKeep) {}

        /** What the document holds, once run() has found it fine. */
        const Sizes& getHeld() const noexcept { return held; }

        /** Where its document element lies, and whether pugixml reads it alike, once run() has found it fine. */
        const Layout& getLayout() const noexcept { return layout; }

        /** Empty when the parser may read the document. */
        juce::String run()
        {
            if (input.isEmpty())
                return notWellFormed;

            // The declaration.
            skipNextWhiteSpace();
            if (juce::CharacterFunctions::compareUpTo (input, Ascii ("<?xml"), 5) == 0)
            {
                const auto* headerEnd = std::strstr (input.getAddress(), "?>");
                if (headerEnd == nullptr)
                    return notWellFormed;
                input = Chars (headerEnd + 2);
                skipNextWhiteSpace();
            }
            if (juce::CharacterFunctions::compareUpTo (input, Ascii ("<!DOCTYPE"), 9) == 0)
                return "declares a document type";

            // depth: the elements whose children are being read (the parser's readChildElements frames).
            int depth = 0;
            auto head = readElementHead (1);
            for (;;)
            {
                if (head == Head::refused)
                    return reason;
                if (head == Head::open)
                    ++depth;
                else if (head == Head::noElement && depth > 0)
                    --depth; // the frame that asked for a child breaks off: its element is complete

                // The frame at `depth` goes on reading children; at 0 the document element is complete.
                for (;;)
                {
                    if (depth == 0)
                        return finish();
                    const auto step = readChildrenUntilElement (depth);
                    if (step == Step::refused)
                        return reason;
                    if (step == Step::element)
                        break;
                    --depth; // this element is complete; its parent goes on
                }
                head = readElementHead (depth + 1);
            }
        }

    private:
        enum class Head { refused, noElement, leaf, open };
        enum class Step { refused, element, end };

        static constexpr const char* notWellFormed = "is not well-formed XML";

        const char* const start;
        const char* const end; // the zero byte that ends the text
        Chars input;
        const Sizes& limits;
        Sizes held;
        bool outOfData = false;
        juce::String reason;
        std::unordered_set<std::string_view> names; // every element and attribute name met, as bytes of the text

        // What pugixml would read otherwise than JUCE's parser (the layout's readsAlike is its opposite).
        Layout layout;
        bool readsUnlike = false, rootBegun = false;
        size_t attributeOrdinal = 0; // the attributes met so far in the document element, the one being read too
        bool skippedOddSpace = false, skippedBlock = false; // what the last skipNextWhiteSpace passed over
        std::unordered_set<std::string_view> attributeNames; // the attributes of the element being read
        std::string_view openNames[maxDepth + 1];           // the names of the elements whose children are read

        /** The document element is complete: where it lies, and how pugixml reads it. A text without one is
            none that JUCE's parser returns an element of. */
        juce::String finish()
        {
            if (! rootBegun)
                return notWellFormed;
            layout.rootEnd = (size_t) (input.getAddress() - start);
            layout.readsAlike = ! readsUnlike;
            return {};
        }

        /** pugixml (with parse_escapes alone) reads names of ASCII letters, digits and "_:-." that start with a
            letter, '_' or ':' as JUCE's parser does; JUCE's takes digits, '-', '.' and letters beyond ASCII too. */
        void noteName (std::string_view name) noexcept
        {
            const auto first = (unsigned char) name.front();
            if ((first >= '0' && first <= '9') || first == '-' || first == '.')
                readsUnlike = true;
            for (const auto c : name)
                if ((unsigned char) c >= 0x80)
                    readsUnlike = true;
        }

        /** Notes a name the parser would put in its string pool; false (with the reason) past maxNameBytes or
            maxDistinctNames. */
        bool addName (Chars start, Chars end)
        {
            const auto* first = start.getAddress();
            const auto bytes = (size_t) (end.getAddress() - first);
            if (bytes > (size_t) maxNameBytes)
            {
                reason = "has a name of more than " + juce::String (maxNameBytes) + " bytes";
                return false;
            }
            names.emplace (first, bytes);
            noteName ({ first, bytes });
            if (names.size() <= (size_t) maxDistinctNames)
                return true;
            reason = "uses more than " + juce::String (maxDistinctNames) + " distinct names of elements and attributes";
            return false;
        }

        Head refuseHead (const juce::String& why) { reason = why; return Head::refused; }
        Step refuseStep (const juce::String& why) { reason = why; return Step::refused; }

        /** Counts one more of what the parser makes; false (with the reason) past the limit. */
        bool count (int& counted, int limit)
        {
            if (++counted <= limit)
                return true;
            reason = exceeded (held, limits);
            return false;
        }

        bool countElement() { return count (held.elements, limits.elements); }
        bool countReference() { return count (held.references, limits.references); }

        /** Counts the references a save writes for what one reference read expands to, beyond itself. */
        bool countSavedReferences (const Saved& expansion)
        {
            for (int extra = 1; extra < expansion.references; ++extra)
                if (! countReference())
                    return false;
            return true;
        }

        /** The parser appends a piece (a reference, or a run of text) to an attribute value that holds
            valueStart..input so far: it reads and copies all of that again. growth: how many bytes more than
            those the value's saved text holds up to here (its saved references are pieces too). */
        bool countValueCopy (Chars valueStart, size_t growth)
        {
            // The text ends inside the value: the parser then steps back onto the quote and appends nothing.
            if (input.getAddress() > valueStart.getAddress())
                held.valueCopies += (size_t) (input.getAddress() - valueStart.getAddress()) + growth;
            if (held.valueCopies <= limits.valueCopies)
                return true;
            reason = exceeded (held, limits);
            return false;
        }

        juce::juce_wchar readNextChar() noexcept
        {
            const auto c = input.getAndAdvance();
            if (c == 0)
            {
                outOfData = true;
                --input;
            }
            return c;
        }

        /** Steps over an opening of openLength characters (a comment's or a processing instruction's) and on
            past the close that ends it; false when none does (input then stands after the opening). */
        bool skipBlock (int openLength, const char* close)
        {
            input += openLength;
            const auto* found = std::strstr (input.getAddress(), close);
            if (found == nullptr)
                return false;
            input = Chars (found + std::strlen (close));
            return true;
        }

        /** The length of the opening of a comment ("<!--") or a processing instruction ("<?") at p, and in
            close what ends it; 0 for anything else. */
        static int blockOpeningAt (Chars p, const char*& close) noexcept
        {
            if (*p != '<')
                return 0;
            if (p[1] == '?')
            {
                close = "?>";
                return 2;
            }
            if (p[1] == '!' && p[2] == '-' && p[3] == '-')
            {
                close = "-->";
                return 4;
            }
            return 0;
        }

        /** Steps over what the parser passes over between tokens: white space, comments and processing
            instructions. The end of the text, or one of those never closed (input then stays inside it),
            sets outOfData. */
        void skipNextWhiteSpace()
        {
            skippedOddSpace = skippedBlock = false;
            for (skipSpaces(); ! input.isEmpty(); skipSpaces())
            {
                const char* close = nullptr;
                const int opening = blockOpeningAt (input, close);
                if (opening == 0)
                    return;
                skippedBlock = true;
                if (! skipBlock (opening, close))
                {
                    outOfData = true;
                    return;
                }
            }
            outOfData = true;
        }

        /** JUCE's white space: blanks and 9..13, of which pugixml's are the blank, tab, CR and LF only. */
        void skipSpaces() noexcept
        {
            auto* p = input.getAddress();
            for (;; ++p)
            {
                const auto c = *p;
                if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
                    continue;
                if (c == '\v' || c == '\f')
                {
                    skippedOddSpace = true;
                    continue;
                }
                break;
            }
            input = Chars (p);
        }

        /** A close tag ("</" at input) of the element named `open`: JUCE's parser takes anything up to the next
            '>' for it, pugixml only the element's own name and its white space. */
        void noteCloseTag (std::string_view open) noexcept
        {
            const auto* p = input.getAddress() + 2;
            if (std::strncmp (p, open.data(), open.size()) != 0)
            {
                readsUnlike = true;
                return;
            }
            for (p += open.size(); *p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'; ++p)
            {
            }
            readsUnlike = readsUnlike || *p != '>';
        }

        /** skipNextWhiteSpace inside a tag, where pugixml takes its own white space only. */
        void skipWhiteSpaceInTag()
        {
            skipNextWhiteSpace();
            readsUnlike = readsUnlike || skippedOddSpace || skippedBlock;
        }

        /** Steps over an entity reference ('&' at input). False for a reference the parser would step past
            the end on (the character-reference check before the walk refuses those already). markup tells
            whether the reference would expand to text that the parser reads as elements: an unknown name
            expands to itself. saved receives what JUCE's writer makes of what it expands to, in an attribute
            value or in text. */
        bool readEntity (bool& markup, Saved& saved, bool inValue)
        {
            markup = false;
            saved = {};
            ++input;
            static constexpr juce::juce_wchar expansions[] = { '&', '"', '\'', '<', '>' };
            int named = 0;
            for (const auto* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
            {
                const auto length = (int) std::strlen (name);
                if (input.compareIgnoreCaseUpTo (Ascii (name), length) == 0)
                {
                    // pugixml knows them in small letters only.
                    readsUnlike = readsUnlike || std::strncmp (input.getAddress(), name, (size_t) length) != 0;
                    input += length;
                    saved.add (expansions[named], inValue);
                    return true;
                }
                ++named;
            }
            if (*input == '#')
            {
                ++input;
                const bool hex = *input == 'x' || *input == 'X';
                readsUnlike = readsUnlike || *input == 'X' || ! (hex || (*input >= '0' && *input <= '9'));
                if (hex)
                    ++input;
                else if (! (*input >= '0' && *input <= '9'))
                {
                    saved.add ('&', inValue);
                    return true;
                }
                juce::int64 code = 0;
                for (int digits = 0; *input != ';'; ++input)
                {
                    if (*input == 0)
                        return false;
                    const int digit = hex ? juce::CharacterFunctions::getHexDigitValue (*input) : (int) (*input - '0');
                    if (digit < 0 || ++digits > (hex ? 8 : 12))
                        break;
                    code = code * (hex ? 16 : 10) + digit;
                }
                if (*input == 0)
                    return false;
                ++input;
                saved.add ((juce::juce_wchar) code, inValue);
                return true;
            }
            // A name JUCE's parser does not know stands for itself, read up to the next ';' wherever it is;
            // pugixml leaves the '&' as it is.
            readsUnlike = true;
            const auto* semicolon = std::strchr (input.getAddress(), ';');
            if (semicolon == nullptr)
            {
                outOfData = true;
                saved.add ('&', inValue);
                return true;
            }
            markup = *input == '<' && semicolon - input.getAddress() >= 2;
            saved.add ('&', inValue);
            for (; input.getAddress() <= semicolon; ++input)
                saved.add (*input, inValue);
            return true;
        }

        /** Notes a value without references that lies between first and end, if it is a large one. */
        void noteValue (const char* first, const char* end)
        {
            if ((size_t) (end - first) >= Layout::largeValueBytes)
                layout.largeValues.push_back ({ attributeOrdinal, (size_t) (first - start), (size_t) (end - start) });
        }

        /** An attribute's value (a quote at input). False, with the reason, when the parser would fail on
            it or it takes the document past a limit. */
        bool readQuotedString()
        {
            const auto quote = readNextChar();
            const auto valueStart = input;
            const bool countsSaved = limits.countsSavedText;
            const auto& kept = quote == '"' ? keptInDoubleQuotes.kept : keptInSingleQuotes.kept;
            bool referenced = false;
            size_t growth = 0; // the bytes its saved text has more than this one up to input
            while (! outOfData)
            {
                const auto c = readNextChar();
                if (c == quote)
                {
                    if (! referenced)
                        noteValue (valueStart.getAddress(), input.getAddress() - 1);
                    break;
                }
                --input;
                // Each reference and each run of text is one piece that the parser appends to the value, and
                // so is each reference of its saved text (a character the writer escapes is counted as one).
                if (! countValueCopy (valueStart, growth))
                    return false;
                if (c == '&')
                {
                    bool markup = false;
                    Saved saved;
                    referenced = true;
                    const auto* reference = input.getAddress();
                    if (! countReference())
                        return false;
                    if (! readEntity (markup, saved, true))
                    {
                        reason = notWellFormed;
                        return false;
                    }
                    if (! countsSaved)
                        continue;
                    if (! countSavedReferences (saved))
                        return false;
                    growth += juce::jmax ((size_t) (input.getAddress() - reference), saved.bytes) - (size_t) (input.getAddress() - reference);
                    // An unknown name expands to itself: each of its saved references, and the run after each,
                    // copies at most the value up to its end.
                    if (saved.characters > 1)
                        for (int piece = 0; piece < 2 * saved.references; ++piece)
                            if (! countValueCopy (valueStart, growth))
                                return false;
                    continue;
                }
                if (countsSaved && c != 0 && ! kept[(unsigned char) *input.getAddress()])
                {
                    const auto* character = input.getAddress();
                    if (! countReference())
                        return false;
                    ++input;
                    growth += savedBytes (c, true) - (size_t) (input.getAddress() - character);
                    continue;
                }
                // The quote, '&' and the end are ASCII, and never in the table: the bytes between them (or
                // between the characters a save escapes) are passed over at once. Where the text ends inside the
                // value, the parser has stepped back a character and reads on from there.
                const auto* p = input.getAddress();
                if (c == 0 || ! countsSaved)
                    p += std::strcspn (p, quote == '"' ? "\"&" : "'&");
                else
                    for (p = skipKeptBytes (p, end, (char) quote); kept[(unsigned char) *p]; ++p)
                    {
                    }
                input = Chars (p);
                if (*p == quote)
                {
                    if (! referenced)
                        noteValue (valueStart.getAddress(), p);
                    ++input;
                    return true;
                }
                if (*p == 0)
                {
                    reason = notWellFormed; // unmatched quotes
                    return false;
                }
            }
            return true;
        }

        /** The parser's readNextElement up to the point where it would recurse into the children. */
        Head readElementHead (int level)
        {
            skipNextWhiteSpace();
            if (outOfData || *input != '<')
                return Head::noElement;

            if (level == 1)
            {
                rootBegun = true;
                layout.rootBegin = (size_t) (input.getAddress() - start);
            }
            ++input;
            auto endOfToken = findEndOfToken (input);
            if (endOfToken == input)
            {
                skipNextWhiteSpace();
                readsUnlike = true; // pugixml wants the name right after the '<'
                endOfToken = findEndOfToken (input);
                if (endOfToken == input)
                    return refuseHead (notWellFormed); // tag name missing
            }
            if (level > maxDepth)
                return refuseHead ("nests elements deeper than " + juce::String (maxDepth) + " levels");
            if (! countElement())
                return Head::refused;
            if (! addName (input, endOfToken))
                return Head::refused;
            const std::string_view tag (input.getAddress(), (size_t) (endOfToken.getAddress() - input.getAddress()));
            input = endOfToken;

            attributeNames.clear();
            for (int attributes = 0;;)
            {
                const auto beforeSpace = input;
                skipWhiteSpaceInTag();
                const auto c = *input;
                if (c == '/' && input[1] == '>')
                {
                    input += 2;
                    return Head::leaf;
                }
                if (c == '>')
                {
                    ++input;
                    openNames[level] = tag;
                    return Head::open;
                }
                if (isIdentifierChar (c))
                {
                    // pugixml wants white space between an attribute and the next.
                    readsUnlike = readsUnlike || (attributes > 0 && input == beforeSpace);
                    const auto nameStart = input;
                    input = findEndOfToken (input);
                    const auto nameEnd = input;
                    skipWhiteSpaceInTag();
                    if (readNextChar() != '=')
                        return refuseHead (notWellFormed); // expected '=' after an attribute
                    skipWhiteSpaceInTag();
                    if (*input == '"' || *input == '\'')
                    {
                        // The parser makes the attribute (and pools its name) here.
                        if (++attributes > maxAttributesPerElement)
                            return refuseHead ("has an element with more than " + juce::String (maxAttributesPerElement) + " attributes");
                        if (! count (held.attributes, limits.attributes))
                            return Head::refused;
                        if (! addName (nameStart, nameEnd))
                            return Head::refused;
                        // Both keep every attribute of a name, but what is read of one kept twice is JUCE's.
                        const std::string_view name (nameStart.getAddress(), (size_t) (nameEnd.getAddress() - nameStart.getAddress()));
                        readsUnlike = readsUnlike || ! attributeNames.insert (name).second;
                        ++attributeOrdinal;
                        if (! readQuotedString())
                            return Head::refused;
                        continue;
                    }
                }
                else if (! outOfData)
                {
                    return refuseHead (notWellFormed); // an illegal character in the tag
                }
                // The parser ends the element here, without children, where pugixml finds it broken.
                readsUnlike = true;
                return Head::leaf;
            }
        }

        /** The parser's readChildElements loop for the element at `depth`, until it meets a child element's
            '<' (element) or ends the element (end). Text and CDATA inside the document element's children, which
            pugixml keeps and cuts otherwise (around comments, at white space JUCE's parser takes for blanks, at
            line ends), are left to JUCE's parser; the document element's own are never read. */
        Step readChildrenUntilElement (int depth)
        {
            for (;;)
            {
                const auto preWhitespaceInput = input;
                skipNextWhiteSpace();
                if (outOfData)
                    return refuseStep (notWellFormed); // unmatched tags
                readsUnlike = readsUnlike || (depth >= 2 && skippedOddSpace);

                if (*input == '<')
                {
                    const auto c1 = input[1];
                    if (c1 == '/')
                    {
                        noteCloseTag (openNames[depth]);
                        if (const auto* closeTag = std::strchr (input.getAddress(), '>'))
                            input = Chars (closeTag + 1);
                        return Step::end;
                    }
                    if (c1 == '!' && juce::CharacterFunctions::compareUpTo (input + 2, Ascii ("[CDATA["), 7) == 0)
                    {
                        // The parser keeps every CDATA section as a text element.
                        readsUnlike = readsUnlike || depth >= 2;
                        if (! countElement())
                            return Step::refused;
                        input += 9;
                        for (;; ++input)
                        {
                            if (*input == 0)
                                return refuseStep (notWellFormed);
                            if (*input == ']' && input[1] == ']' && input[2] == '>')
                            {
                                input += 3;
                                break;
                            }
                        }
                        continue;
                    }
                    return Step::element;
                }

                // A run of text, rolled back to include the white space before it. The parser keeps it as a
                // text element unless it is all white space (a reference is counted as keeping it).
                readsUnlike = readsUnlike || depth >= 2;
                input = preWhitespaceInput;
                bool kept = false;
                for (;;)
                {
                    const auto c = *input;
                    if (c == '<')
                    {
                        if (input[1] == '!' && input[2] == '-' && input[3] == '-')
                        {
                            if (! skipBlock (4, "-->"))
                                return refuseStep (notWellFormed);
                            continue;
                        }
                        break;
                    }
                    if (c == 0)
                        return refuseStep (notWellFormed);
                    if (c == '&')
                    {
                        bool markup = false;
                        Saved saved;
                        if (! countReference())
                            return Step::refused;
                        if (! readEntity (markup, saved, false))
                            return refuseStep (notWellFormed);
                        if (markup)
                            return refuseStep ("holds an entity reference that stands for markup");
                        if (limits.countsSavedText && ! countSavedReferences (saved))
                            return Step::refused;
                        kept = true;
                        continue;
                    }
                    const auto pieceStart = input;
                    for (;; ++input)
                    {
                        const auto next = *input;
                        if (next == '\r' && input[1] == '\n')
                            continue;
                        if (next == '<' || next == '&')
                            break;
                        if (next == 0)
                            return refuseStep (notWellFormed);
                        kept = kept || ! juce::CharacterFunctions::isWhitespace (next);
                        // A save writes a reference for it.
                        if (limits.countsSavedText && ! isKeptAsIs (next, false) && ! countReference())
                            return Step::refused;
                    }
                    held.text += (size_t) (input.getAddress() - pieceStart.getAddress());
                    if (held.text > limits.text)
                    {
                        reason = exceeded (held, limits);
                        return Step::refused;
                    }
                }
                if (kept && ! countElement())
                    return Step::refused;

                // The parser loops for ever where a pass moves nothing (the checks before the walk keep it
                // from such text; this keeps the walk itself finite whatever they miss).
                if (input == preWhitespaceInput)
                    return refuseStep (notWellFormed);
            }
        }
    };
}

juce::String exceeded (const Sizes& held, const Sizes& limits)
{
    const auto megabytes = [] (size_t bytes) { return juce::String ((juce::int64) (bytes >> 20)) + " MB"; };
    const auto holdsMore = [] (int limit, const char* what) { return "holds more than " + juce::String (limit) + " " + what; };
    if (held.bytes > limits.bytes)
        return "is larger than " + megabytes (limits.bytes);
    if (held.elements > limits.elements)
        return holdsMore (limits.elements, "elements");
    if (held.attributes > limits.attributes)
        return holdsMore (limits.attributes, "attributes");
    if (held.references > limits.references)
        return holdsMore (limits.references, "entity and character references");
    if (held.valueCopies > limits.valueCopies)
        return "holds references in attribute values that make the parser copy more than " + megabytes (limits.valueCopies);
    if (held.text > limits.text)
        return "holds more than " + megabytes (limits.text) + " of text between elements";
    return {};
}

juce::String check (const char* text, const Sizes& limits, Sizes* held, Layout* layout)
{
    // The bytes up to the terminator, however they decode (a string from unchecked bytes may hold anything).
    Sizes size;
    size.bytes = std::strlen (text);
    if (size.bytes > limits.bytes)
        return exceeded (size, limits);
    if (! OutsideText::isWellFormedUtf8 (text, size.bytes))
        return "is not well-formed UTF-8";
    if (auto why = findUnsafeReference (text, size.bytes); why.isNotEmpty())
        return why;

    DocumentWalk walk (text, size.bytes, limits);
    auto why = walk.run();
    if (why.isEmpty() && held != nullptr)
    {
        *held = walk.getHeld();
        held->bytes = size.bytes;
    }
    if (why.isEmpty() && layout != nullptr)
        *layout = walk.getLayout();
    return why;
}

std::unique_ptr<juce::XmlElement> parse (const juce::String& text, const Sizes& limits, juce::String* whyNot, Sizes* held)
{
    auto why = check (text.toRawUTF8(), limits, held);
    std::unique_ptr<juce::XmlElement> parsed;
    if (why.isEmpty())
    {
        parsed = juce::parseXML (text);
        if (parsed == nullptr)
            why = "is not well-formed XML";
    }
    if (whyNot != nullptr)
        *whyNot = why;
    return parsed;
}
}

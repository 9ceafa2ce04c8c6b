#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

/** Turning bytes from outside the program (files, host chunks, texts behind host pointers) into strings.
    JUCE's strings trust their UTF-8 blindly and its own check lets overlong forms through: "\xc1\x81" or
    "\xf0\x80\x80\x80" inside a string makes a later copy write past its buffer. Every such boundary goes
    through here. Any thread; no locks. */
namespace OutsideText
{
    /** True when the bytes are well-formed UTF-8: shortest forms only, no UTF-16 surrogate halves, nothing
        above U+10FFFF, no sequence cut short and no zero byte. */
    bool isWellFormedUtf8 (const void* data, size_t numBytes);

    /** True when the string holds well-formed UTF-8 (a string built from unchecked bytes may not). */
    bool isWellFormed (const juce::String& text);

    /** Each byte as the Windows-1252 character it stands for (the five bytes that code page leaves unused
        become the C1 controls of the same value). Stops at a zero byte. */
    juce::String fromWindows1252 (const void* data, size_t numBytes);

    /** The bytes as text the way a file of ours is read: UTF-16 after a byte-order mark; otherwise UTF-8
        when well-formed (a UTF-8 byte-order mark is skipped), or else Windows-1252. The text ends at the
        first zero character. */
    juce::String decode (const void* data, size_t numBytes);

    /** The text as a terminal or a log may show it: every control character (U+0000 to U+001F, U+007F and
        U+0080 to U+009F) written as an escape ("\t", "\n", "\r", "\x1b", "\u009b"), everything else as it
        is. A name or a path from outside (a preset's name, a file's) may hold escape sequences that would
        move the cursor, recolour or clear the screen, or hide what follows; every message that shows one on
        a terminal goes through here. */
    juce::String escapeControls (const juce::String& text);
}

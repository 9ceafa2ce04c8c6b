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
}

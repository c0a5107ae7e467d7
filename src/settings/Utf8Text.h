#pragma once

#include <cstddef>

/**
    Whether these bytes may become a juce::String: well-formed UTF-8 in shortest forms only (no
    overlong form, no UTF-16 surrogate, nothing past U+10FFFF, no cut-off sequence) and no longer
    than an int counts. JUCE's own check (CharPointer_UTF8::isValidString) passes overlong and
    surrogate forms and stops looking at the first zero byte; a string made from such bytes is
    sized by its shorter re-encoding, so code that sizes by one and copies by the other overflows.
    A zero byte is a character like any other here. Any thread.
*/
bool isStrictUtf8 (const char* data, std::size_t size) noexcept;

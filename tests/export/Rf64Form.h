#pragma once

// What JUCE's WAV writer writes once a file's audio reaches 4 GiB, made from a small file it wrote:
// the writer keeps a JUNK chunk after "WAVE" for exactly this, and from 4 GiB on writes "RF64"
// with a size of -1, a ds64 chunk in the JUNK chunk's place (the RIFF and data sizes in 64 bits,
// then 12 zero bytes), the extensible format chunk, and -1 as the data chunk's size. Everything
// else stays where it is.

#include <juce_core/juce_core.h>

#include <cstring>

namespace rf64
{
inline juce::uint32 read32 (const juce::MemoryBlock& b, size_t at)
{
    juce::uint32 v = 0;
    std::memcpy (&v, static_cast<const char*> (b.getData()) + at, 4);
    return juce::ByteOrder::swapIfBigEndian (v);
}

inline juce::uint64 read64 (const juce::MemoryBlock& b, size_t at)
{
    juce::uint64 v = 0;
    std::memcpy (&v, static_cast<const char*> (b.getData()) + at, 8);
    return juce::ByteOrder::swapIfBigEndian (v);
}

inline void write32 (juce::MemoryBlock& b, size_t at, juce::uint32 v)
{
    v = juce::ByteOrder::swapIfBigEndian (v);
    std::memcpy (static_cast<char*> (b.getData()) + at, &v, 4);
}

inline void write64 (juce::MemoryBlock& b, size_t at, juce::uint64 v)
{
    v = juce::ByteOrder::swapIfBigEndian (v);
    std::memcpy (static_cast<char*> (b.getData()) + at, &v, 8);
}

inline bool idAt (const juce::MemoryBlock& b, size_t at, const char* id)
{
    return b.getSize() >= at + 4 && std::memcmp (static_cast<const char*> (b.getData()) + at, id, 4) == 0;
}

/** The offset of the data chunk's header, or 0 when the bytes hold none. */
inline size_t dataChunkAt (const juce::MemoryBlock& b)
{
    for (size_t at = 12; at + 8 <= b.getSize(); at += 8 + ((read32 (b, at + 4) + 1) & ~1u))
        if (idAt (b, at, "data"))
            return at;
    return 0;
}

inline void write16 (juce::MemoryBlock& b, size_t at, juce::uint16 v)
{
    v = juce::ByteOrder::swapIfBigEndian (v);
    std::memcpy (static_cast<char*> (b.getData()) + at, &v, 2);
}

inline juce::uint16 read16 (const juce::MemoryBlock& b, size_t at)
{
    juce::uint16 v = 0;
    std::memcpy (&v, static_cast<const char*> (b.getData()) + at, 2);
    return juce::ByteOrder::swapIfBigEndian (v);
}

/** The RF64 form of a RIFF WAV JUCE wrote (its header at least); false when the bytes are not one.
    A plain 16-byte format chunk (mono and stereo) becomes the 40-byte extensible one JUCE writes
    in RF64, in room the longer JUNK chunk kept for it. */
inline bool convert (juce::MemoryBlock& b)
{
    const size_t data = dataChunkAt (b);
    if (! idAt (b, 0, "RIFF") || ! idAt (b, 8, "WAVE") || ! idAt (b, 12, "JUNK") || data == 0)
        return false;
    const juce::uint32 junk = read32 (b, 16);
    const size_t fmt = 20 + junk;
    if (! (junk == 28 || (junk == 52 && idAt (b, fmt, "fmt ") && read32 (b, fmt + 4) == 16)))
        return false;
    const juce::uint32 riffSize = read32 (b, 4);
    const juce::uint32 dataSize = read32 (b, data + 4);
    if (junk == 52)
    {
        juce::MemoryBlock plain (static_cast<const char*> (b.getData()) + fmt + 8, 16);
        const juce::uint16 bits = read16 (plain, 14);
        b.copyFrom ("fmt ", 48, 4);
        write32 (b, 52, 40);
        write16 (b, 56, 0xfffe); // WAVE_FORMAT_EXTENSIBLE
        b.copyFrom (static_cast<const char*> (plain.getData()) + 2, 58, 14); // channels .. bits per sample
        write16 (b, 72, 22);
        write16 (b, 74, bits);
        write32 (b, 76, 0); // the channel mask JUCE writes for mono and stereo
        const unsigned char guid[16] = { (unsigned char) (bits < 32 ? 1 : 3), 0, 0, 0, 0, 0, 0x10, 0,
                                         0x80, 0, 0, 0xaa, 0, 0x38, 0x9b, 0x71 };
        b.copyFrom (guid, 80, 16);
    }
    b.copyFrom ("RF64", 0, 4);
    write32 (b, 4, 0xffffffffu);
    b.copyFrom ("ds64", 12, 4);
    write32 (b, 16, 28);
    write64 (b, 20, riffSize);
    write64 (b, 28, dataSize);
    std::memset (static_cast<char*> (b.getData()) + 36, 0, 12);
    write32 (b, data + 4, 0xffffffffu);
    return true;
}

/** Rewrites a WAV file JUCE wrote in its RF64 form. */
inline bool convertFile (const juce::File& file)
{
    juce::MemoryBlock bytes;
    return file.loadFileAsData (bytes) && convert (bytes) && file.replaceWithData (bytes.getData(), bytes.getSize());
}
} // namespace rf64

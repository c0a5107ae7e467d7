#pragma once

#include <juce_core/juce_core.h>

/** Where the page's web data (storage, caches) lives, and making that place private. Any thread. */
namespace WebDataFolder
{
/** $XDG_CACHE_HOME/Sonalto/WebKit, or ~/.cache/Sonalto/WebKit when that variable is unset or relative. */
juce::File getDefault();

/**
    Makes the folder (and any missing parent) exist, readable by this user only (mode 0700).
    A folder that exists with wider permissions is narrowed to 0700. Fails, leaving things as they
    are, when the path is a symbolic link, is not a directory or belongs to another user: web data
    must not go where someone else can read or swap it.
*/
juce::Result makePrivate (const juce::File& folder);
} // namespace WebDataFolder

#pragma once

#include "app/MainComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The one top-level window: native title bar, 672 × 426 at start, centred; closing it quits. */
class MainWindow : public juce::DocumentWindow
{
public:
    explicit MainWindow (const juce::String& title);

    MainComponent* getMainComponent() const { return dynamic_cast<MainComponent*> (getContentComponent()); }

    void closeButtonPressed() override;

    /** "Sonalto声衡器", with " [id]" appended for a development build. */
    static juce::String windowTitle (const juce::String& devBuildId);

    static constexpr int initialWidth = 672;
    static constexpr int initialHeight = 426;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};

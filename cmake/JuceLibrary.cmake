# The JUCE modules, compiled once into one static library that every target links.
# Its definitions and include paths are re-exported so that users see the same configuration.
add_library(sonalto_juce STATIC)
target_link_libraries(sonalto_juce
  PRIVATE
    juce::juce_core juce::juce_events juce::juce_data_structures
    juce::juce_audio_basics juce::juce_audio_formats juce::juce_audio_devices
    juce::juce_graphics juce::juce_gui_basics juce::juce_gui_extra
  PUBLIC
    juce::juce_recommended_config_flags
    PkgConfig::SONALTO_CODECS PkgConfig::SONALTO_CURL
    # Debian's juce_graphics decodes images with the system libpng and libjpeg; any code that
    # includes juce_audio_devices (which includes juce_graphics) pulls it in.
    juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
target_compile_definitions(sonalto_juce
  PUBLIC
    JUCE_STANDALONE_APPLICATION=1
    JUCE_USE_CURL=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_MP3AUDIOFORMAT=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_MODAL_LOOPS_PERMITTED=0
    JUCE_APPLICATION_NAME_STRING="Sonalto"
    JUCE_APPLICATION_VERSION_STRING="${PROJECT_VERSION}"
  INTERFACE
    $<TARGET_PROPERTY:sonalto_juce,COMPILE_DEFINITIONS>)
target_include_directories(sonalto_juce
  INTERFACE $<TARGET_PROPERTY:sonalto_juce,INCLUDE_DIRECTORIES>)
set_target_properties(sonalto_juce PROPERTIES POSITION_INDEPENDENT_CODE TRUE)
# JUCE's own sources are not ours to warn about.
target_compile_options(sonalto_juce PRIVATE -w)
